#include "commands/mail.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>

#include "commands/mail_entries.h"
#include "commands/message_text.h"
#include "commands/send_support.h"
#include "packet/fan_out.h"
#include "packet/packet_types.h"
#include "packet/update_encryption.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/leading_number.h"
#include "platform/send_log.h"
#include "platform/signals.h"
#include "platform/text_file.h"

namespace commands {
namespace {

using packet::kEmailByNameMainType;
using packet::kEmailByNumberMainType;
using packet::kGroupMailMethodBase;
using packet::kMailMainType;
using packet::kNetMailMethod;
using packet::kPostByNameMainType;
using packet::kPostByNumberMainType;
using packet::kVerificationMainType;
using packet::kVerificationMethod;
using packet::kVerificationMinorType;

constexpr const char* kMessageFile = "MAIL.TMP";
constexpr const char* kBodyFile = "MAIL2.TMP";
constexpr const char* kNoMail = "\n  No Mail Sent!\n";
constexpr const char* kNoPost = "\n  No message posted!\n";

// The command's work files, MAIL.TMP and MAIL2.TMP, have fixed names in the network directory,
// so a run composes only while it holds the directory's lock: otherwise two runs would edit,
// send or remove each other's text. Held, those a killed run left go first (its lock went
// with it): a body the editor did not write now must not go out as if it had. They go again
// on every way out, sent or not, and a termination signal removes them only while we hold it.
class WorkFiles {
 public:
  explicit WorkFiles(const std::string& dir) : dir_(dir) {}
  ~WorkFiles() {
    Remove();
    if (lock_.held()) platform::ClearInterruptedEndingHeldFiles();
  }
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  // False, with the command's "nothing sent" line, while another run composes here: it is
  // said at once rather than waited for behind an editor that may stay open for long.
  bool Claim(platform::OutputPort& status, const char* nothing_sent) {
    std::string error;
    platform::FileFailure why;
    switch (lock_.TryAcquire(dir_, error, &why)) {
      case platform::DirectoryLock::Outcome::held:
        platform::SetInterruptedEndingHeldFiles({dir_ + kMessageFile, dir_ + kBodyFile});
        break;
      case platform::DirectoryLock::Outcome::busy:
        packet::ReportError(
            status, packet::Voice::status,
            platform::Format("Another Korvex run is writing a message in this network "
                             "directory (%s) - try again once it has finished",
                             dir_.empty() ? "." : platform::ShownPath(dir_).c_str()));
        status.Write(nothing_sent);
        return false;
      case platform::DirectoryLock::Outcome::failed:
        // A directory that is not there holds no one's work files: the command's own checks
        // say what is missing, as they always did.
        if (why.code != ENOENT && why.code != ENOTDIR) {
          packet::ReportError(status, packet::Voice::status, error);
          status.Write(nothing_sent);
          return false;
        }
        break;
    }
    claimed_ = true;
    Remove();
    return true;
  }

  void Remove() {
    if (!claimed_) return;
    std::string ignored;
    if (platform::OrdinaryFileExists(dir_ + kMessageFile)) {
      platform::DeleteFile(dir_ + kMessageFile, ignored);
    }
    if (platform::OrdinaryFileExists(dir_ + kBodyFile)) {
      platform::DeleteFile(dir_ + kBodyFile, ignored);
    }
  }

 private:
  std::string dir_;
  platform::DirectoryLock lock_;
  bool claimed_ = false;
};

// The editor on MAIL2.TMP, fresh windows, then the whole message text. False (with the
// command's "nothing sent" line) when there is nothing to send.
bool ComposeMessage(platform::OutputPort& status, UserPort& user,
                    const settings::SettingsInForce& s, const std::string& title,
                    std::uint8_t title_end, const char* nothing_sent, platform::Bytes& text) {
  user.EditFile(kBodyFile, 0, 0);
  user.ReopenMainWindows();
  const std::string& dir = s.net.network_dir;
  if (!packet::NetFileExists(status, dir, kBodyFile)) {
    status.Write(nothing_sent);
    return false;
  }
  platform::Bytes body;
  std::string error;
  if (!platform::ReadWholeFileAtMost(dir + kBodyFile, platform::kTextFileLimit, body, error)) {
    packet::ReportError(status, packet::Voice::status, error);
    status.Write(nothing_sent);
    return false;
  }
  // Linux editors end lines with a bare LF, and the nodes split message lines on CR.
  body = platform::DosLineEnds(body);
  MessageHeading h;
  h.title = title;
  h.title_end = title_end;
  h.sysop_name = s.net.sysop_name;
  h.node_number = s.net.node_number;
  h.date_text = platform::CurrentDateText();
  h.network_name = s.net.network_name;
  text = MessageText(h, body);
  return true;
}

// E-mail and posts travel unencrypted, so the header's 16-bit length is the only limit.
bool FitsOnePacket(platform::OutputPort& status, std::size_t payload_size,
                   const char* nothing_sent) {
  if (payload_size <= packet::kMaxPacketPayload) return true;
  status.Printf("\n'%s' is too big to send through the network!\n", kMessageFile);
  status.Write(nothing_sent);
  platform::NoteFailure(
      status, platform::Format("'%s' is too big to send through the network", kMessageFile));
  return false;
}

bool FindNodeForEmail(platform::OutputPort& status, const settings::SettingsInForce& s,
                      std::uint16_t node) {
  status.Printf("  Searching for system @%u...", unsigned{node});
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, true)) return false;
  if (detail::ReportMatches(status, nodes, node) > 0) return true;
  status.Write("Couldn't find it!\n  Sorry, That Is An Invalid Node Number!!!\n");
  detail::NoteNotListed(status, node);
  return false;
}

// `prefix` and a zero byte before the message when a name addresses it.
bool SendPlainMessage(platform::OutputPort& status, const settings::SettingsInForce& s,
                      const packet::PacketAddress& address, const std::string* name_prefix,
                      const platform::Bytes& text, const char* nothing_sent) {
  platform::Bytes payload;
  if (name_prefix != nullptr) {
    payload.assign(name_prefix->begin(), name_prefix->end());
    payload.push_back(0);
  }
  payload.insert(payload.end(), text.begin(), text.end());
  if (!FitsOnePacket(status, payload.size(), nothing_sent)) return false;
  return detail::Send(status, s, {address, {}, payload});
}

bool SendEmail(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
               const std::string& title, std::uint16_t user_number, const std::string* user_name,
               std::uint16_t node) {
  WorkFiles work(s.net.network_dir);
  if (!work.Claim(status, kNoMail)) return false;
  if (!FindNodeForEmail(status, s, node)) return false;
  platform::Bytes text;
  if (!ComposeMessage(status, user, s, title, kMailTitleEnd, kNoMail, text)) return false;
  packet::PacketAddress a =
      user_name == nullptr ? detail::OwnAddress(s, node, user_number, kEmailByNumberMainType, 0, 0)
                           : detail::OwnAddress(s, node, 0, kEmailByNameMainType, 0, 0);
  if (!SendPlainMessage(status, s, a, user_name, text, kNoMail)) return false;
  if (user_name == nullptr) {
    status.Printf("\n  Sent Net E-mail to User #%u @%u\n", unsigned{user_number}, unsigned{node});
  } else {
    status.Printf("\n  Sent Net E-mail to %s @%u\n", user_name->c_str(), unsigned{node});
  }
  return true;
}

// The sub-type becomes part of a file name of the network directory.
bool IsSafeSubType(const std::string& sub_type) {
  for (char c : sub_type) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}

// Leading number of a subscriber line, read the way the line was written.
long LineNode(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  long v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && v < 1000000) {
    v = v * 10 + (line[i++] - '0');
  }
  return negative ? -v : v;
}

// Whether our node has a line of its own in a subscriber file's text.
bool Subscribed(platform::TextReader& reader, long node) {
  std::string line;
  while (reader.ReadLine(line, 79)) {
    if (LineNode(line) == node) return true;
  }
  return false;
}

// Our node into N<sub>.NET when the file exists and lacks it.
bool EnsureSubscribed(platform::OutputPort& status, const settings::SettingsInForce& s,
                      const std::string& sub_type) {
  std::string path = s.net.network_dir + "N" + sub_type + ".NET";
  if (!platform::OrdinaryFileExists(path)) return true;
  platform::TextReader reader;
  if (!reader.Open(path)) {
    status.Printf("\r\n  Error opening %s!  Aborting!", path.c_str());
    platform::NoteFailure(status, reader.error());
    return false;
  }
  // Found here, a file we may only read is left alone.
  if (Subscribed(reader, s.net.node_number)) return true;
  reader.Close();
  // Asked again under the lock: a post of another run may have added us meanwhile.
  platform::TextLineOptions options;
  options.wanted = [&s](std::span<const std::uint8_t> text) {
    platform::TextReader locked;
    locked.Open(text);
    return !Subscribed(locked, s.net.node_number);
  };
  options.keep_after_end = true;
  options.create = false;
  const std::string ours = std::to_string(s.net.node_number) + "\r\n";
  std::string error;
  if (!platform::AppendTextLine(
          path, std::span(reinterpret_cast<const std::uint8_t*>(ours.data()), ours.size()), error,
          options)) {
    status.Printf("\r\n  Error opening %s!  Aborting!", path.c_str());
    platform::NoteFailure(status, error);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> RunWorkFiles(const std::string& network_dir) {
  return {packet::PayloadPath(network_dir), packet::WorkCopyPath(network_dir)};
}

bool SendMailVerification(platform::OutputPort& status, const settings::SettingsInForce& s,
                          const std::string& stamp_text, std::uint16_t source_node,
                          const std::vector<packet::NodeRecord>& nodes) {
  const packet::DestinationList to = packet::NetDestinations(nodes);
  packet::PacketAddress a = detail::OwnAddress(s, 0, 1, kVerificationMainType,
                                               kVerificationMinorType, kVerificationMethod);
  a.from_system = source_node;
  if (!packet::HasDestinations(status, packet::Voice::status, to)) return false;
  const platform::Bytes payload = detail::BytesOf(stamp_text);
  if (!detail::Send(status, s, {a, to.encoded, payload}, "  Sending Mail Verification To ",
                    to.progress)) {
    return false;
  }
  status.Printf("\n  Sent Mail Verification To %zu Systems\n", to.nodes.size());
  return true;
}

bool MailAllSysops(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                   std::uint16_t group) {
  WorkFiles work(s.net.network_dir);
  if (!work.Claim(status, kNoMail)) return false;
  if (group > kHighestMailGroup) {
    const std::string why =
        platform::Format("Group %u has no mail password (only groups 1 to %u have one)",
                         unsigned{group}, unsigned{kHighestMailGroup});
    status.Printf("  %s%s", platform::ErrorLine(why).c_str(), kNoMail);
    platform::NoteFailure(status, why);
    return false;
  }
  // Read before the editor, so nobody writes a mail that cannot go anywhere.
  std::vector<packet::NodeRecord> nodes;
  if (!detail::LoadNodes(status, s, nodes, false)) return false;

  const bool whole_net = group == 0;
  if (!packet::HasDestinations(
          status, packet::Voice::status,
          whole_net ? packet::NetDestinations(nodes) : packet::GroupDestinations(nodes, group))) {
    status.Write(kNoMail);
    return false;
  }
  const auto method =
      static_cast<std::uint16_t>(whole_net ? kNetMailMethod : kGroupMailMethodBase + group);
  const std::string stamp = std::to_string(platform::CurrentNetTime());
  char title[128];
  if (whole_net) {
    std::snprintf(title, sizeof title, "%s Mail To All %s SysOps", stamp.c_str(),
                  s.net.network_name.c_str());
  } else {
    std::snprintf(title, sizeof title, "Mail To All %s Group %u SysOps", s.net.network_name.c_str(),
                  unsigned{group});
  }

  platform::Bytes text;
  if (!ComposeMessage(status, user, s, title, kMailTitleEnd, kNoMail, text)) return false;
  std::string error;
  if (!platform::WriteWholeFile(s.net.network_dir + kMessageFile, text, error)) {
    packet::ReportNotSent(status, packet::Voice::status, error, false);
    return false;
  }
  platform::Bytes payload;
  // The text as composed here, not MAIL.TMP read back: another run may have rewritten it.
  if (!packet::EncryptUpdate(status, status, s, method, kMessageFile, &payload, &text)) {
    return false;
  }
  const packet::DestinationList to =
      whole_net ? packet::NetDestinations(nodes) : packet::GroupDestinations(nodes, group);
  const std::string sending =
      whole_net ? std::string("  Sending Net Mail To ")
                : platform::Format("  Sending Group %u Mail To ", unsigned{group});
  // The network-wide mail and its verification go out together: a termination signal that
  // comes once the mail is being written waits for the verification, or the nodes would hold
  // a mail that none of them could confirm. A spool lock another program holds for more than
  // a moment still gives way to the signal.
  std::optional<platform::DeferTermination> pair;
  if (whole_net) pair.emplace();
  const bool sent = detail::Send(
      status, s, {detail::OwnAddress(s, 0, 1, kMailMainType, 0, method), to.encoded, payload},
      sending, to.progress);
  work.Remove();
  if (!sent) return false;
  status.Printf("\n  Sent mail to %zu Systems\n", to.nodes.size());
  // Only a mail that went out may be confirmed at the nodes.
  if (whole_net) SendMailVerification(status, s, stamp, s.net.node_number, nodes);
  return true;
}

bool EmailUserByNumber(platform::OutputPort& status, UserPort& user,
                       const settings::SettingsInForce& s, const std::string& title,
                       std::uint16_t user_number, std::uint16_t node) {
  return SendEmail(status, user, s, title, user_number, nullptr, node);
}

bool EmailUserByName(platform::OutputPort& status, UserPort& user,
                     const settings::SettingsInForce& s, const std::string& title,
                     const std::string& user_name, std::uint16_t node) {
  return SendEmail(status, user, s, title, 0, &user_name, node);
}

bool PostMessage(platform::OutputPort& status, UserPort& user, const settings::SettingsInForce& s,
                 const std::string& title, const std::string& sub_type, bool by_name) {
  WorkFiles work(s.net.network_dir);
  if (!work.Claim(status, kNoPost)) return false;
  if (!IsSafeSubType(sub_type)) {
    status.Printf("\r\n  Invalid sub-type %s!  Aborting!", sub_type.c_str());
    platform::NoteFailure(status, "Invalid sub-type " + sub_type);
    return false;
  }
  // The header holds 16 bits: a wrapped number would post on another sub than the one whose
  // subscriber file N<sub>.NET is named by the text.
  std::uint16_t number = 0;
  if (!by_name && !TypedNumber16(status, sub_type, "sub-type", number, "sub-type number")) {
    return false;
  }
  // Typed in capitals, "GENERAL" would post on sub-type 0 and "12AB" on 12, while the
  // subscriber file is named by the whole text.
  if (!by_name && sub_type.find_first_not_of("0123456789") != std::string::npos) {
    const std::string why = platform::Format(
        "Invalid sub-type %s (a sub-type typed in capitals is a number, digits only)",
        sub_type.c_str());
    status.Printf("\r\n  %s!  Aborting!", why.c_str());
    platform::NoteFailure(status, why);
    return false;
  }
  if (!EnsureSubscribed(status, s, sub_type)) return false;
  platform::Bytes text;
  if (!ComposeMessage(status, user, s, title, kPostTitleEnd, kNoPost, text)) return false;
  packet::PacketAddress a =
      by_name ? detail::OwnAddress(s, s.net.node_number, 0, kPostByNameMainType, 0, 0)
              : detail::OwnAddress(s, s.net.node_number, 0, kPostByNumberMainType, number, 0);
  if (!SendPlainMessage(status, s, a, by_name ? &sub_type : nullptr, text, kNoPost)) {
    return false;
  }
  status.Printf("\n  Message posted on sub-type %s!\n", sub_type.c_str());
  return true;
}

}  // namespace commands
