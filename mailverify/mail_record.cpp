/*
 * Decodes a mail record's title, verification word and flags, tests whether it awaits
 * verification, and rewrites those fields in the caller's buffer; storing the record is left to
 * the caller.
 */
#include "mailverify/mail_record.h"

#include "platform/le_bytes.h"

namespace mailverify {

MailRecord DecodeMailRecord(std::span<const std::uint8_t, kMailRecordSize> bytes) {
  MailRecord r;
  r.title = platform::GetText(bytes, kTitleOff, kMailRecordSize - kTitleOff);
  r.verify_word = platform::GetU16(bytes, kVerifyWordOff);
  r.flags = bytes[kFlagsOff];
  return r;
}

bool AwaitsVerification(const MailRecord& record, std::string_view prefix) {
  // The empty check is needed because starts_with is true of every title for an empty prefix.
  return !prefix.empty() && record.verify_word == kAwaitingVerification &&
         record.title.starts_with(prefix);
}

std::string MarkVerified(MailRecordBytes& bytes, std::size_t prefix_len) {
  std::string title = DecodeMailRecord(bytes).title;
  std::string rest = prefix_len < title.size() ? title.substr(prefix_len) : std::string();
  // A title that fills the record has no terminator of its own; the shortened one gets one.
  if (rest.size() > kMailRecordSize - kTitleOff - 1) rest.resize(kMailRecordSize - kTitleOff - 1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    bytes[kTitleOff + i] = static_cast<std::uint8_t>(rest[i]);
  }
  // The remainder is at most 99 characters, so the terminator lands at index 99 at the latest.
  bytes[kTitleOff + rest.size()] = 0;
  // Set after the title is moved, since a remainder of 80 characters or more runs over the word at
  // 79.
  bytes[kFlagsOff] = static_cast<std::uint8_t>(bytes[kFlagsOff] | kVerifiedFlag);
  platform::PutU16(bytes, kVerifyWordOff, kVerifiedWord);
  return rest;
}

}  // namespace mailverify
