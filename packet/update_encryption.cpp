#include "packet/update_encryption.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packet/send.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/le_bytes.h"
#include "platform/send_log.h"

namespace packet {
namespace {

// Turns in place before each data pass: / - \ | /
constexpr char kSpinner[5] = {'/', '\xC4', '\\', '\xB3', '/'};

void Abort(platform::OutputPort& failures, const std::string& reason) {
  LeaveWorkFiles();
  if (!reason.empty()) failures.Printf("\n%s\n", reason.c_str());
  failures.Write("\nAborted!\n");
  platform::NoteFailure(failures, reason.empty() ? "encryption aborted" : reason);
}

}  // namespace

bool IsNeverSentName(std::string_view name) {
  for (std::string_view own : {"P99.NET", "NET.TMP", "NET2.TMP"}) {
    if (platform::AsciiEqualNoCase(name, own)) return true;
  }
  return false;
}

std::string NeverSentText(std::string_view name) {
  std::string text(1, '\'');
  text.append(name);
  return text.append("' is the outgoing spool or a work file; it is never sent");
}

std::string WorkCopyPath(const std::string& network_dir) {
  return network_dir + "NET.TMP";
}
std::string PayloadPath(const std::string& network_dir) {
  return network_dir + "NET2.TMP";
}
namespace {

// A work file of the directory in use. The first encryption of a run there writes it, so a name
// that cannot be written is refused as ever. Later ones keep its bytes here, as nothing reads
// the file: it is written only when something needs it, a failure, so what a failed send
// leaves is what writing it every time would have left. The end of the run deletes it anyway.
struct WorkFile {
  std::string written;        // the path written, empty when none
  platform::FileState state;  // the file as that write left it
  // When it was last seen so, under which generation of the directory listings: a look that
  // recent stands for another, as for the listings themselves.
  std::int64_t seen_ms = 0;
  std::uint64_t generation = 0;
  platform::Bytes latest;
  bool behind = false;  // `latest` is not yet in the file
};

WorkFile& WorkCopy() {
  static WorkFile file;
  return file;
}
WorkFile& Payload() {
  static WorkFile file;
  return file;
}

// Written when this run has not written the file, or it is no longer as we left it (removed by
// another run's end, something else in its place): that write says what is wrong, as ever.
bool Write(WorkFile& w, const std::string& path, std::span<const std::uint8_t> bytes,
           std::string& error) {
  w.behind = false;
  w.written.clear();
  if (!platform::WriteWholeFile(path, bytes, error)) return false;
  if (platform::StateOfFile(path, w.state)) {
    w.written = path;
    w.seen_ms = platform::CoarseMonotonicMs();
    w.generation = platform::DirectoryListingsGeneration();
  }
  return true;
}

// Whether the work files are as this run's last writes left them. They are written and removed
// together, so the payload file's state answers for both.
bool WorkFilesAsLeft(const std::string& network_dir) {
  WorkFile& p = Payload();
  if (p.written.empty() || p.written != PayloadPath(network_dir)) return false;
  const std::int64_t now_ms = platform::CoarseMonotonicMs();
  if (p.generation == platform::DirectoryListingsGeneration() &&
      now_ms - p.seen_ms < platform::kListingFreshForMs) {
    return true;
  }
  platform::FileState now;
  if (!platform::StateOfFile(p.written, now) || now != p.state) return false;
  p.seen_ms = now_ms;
  p.generation = platform::DirectoryListingsGeneration();
  return true;
}

bool Put(WorkFile& w, const std::string& path, std::span<const std::uint8_t> bytes, bool as_left,
         std::string& error) {
  if (as_left && w.written == path) {
    w.latest.assign(bytes.begin(), bytes.end());
    w.behind = true;
    return true;
  }
  return Write(w, path, bytes, error);
}

void CatchUp(WorkFile& w) {
  if (!w.behind) return;
  std::string ignored;
  const std::string path = w.written;
  const platform::Bytes latest = std::move(w.latest);
  Write(w, path, latest, ignored);
}

void Forget(WorkFile& w) {
  w.written.clear();
  w.behind = false;
}

}  // namespace

void LeaveWorkFiles() {
  CatchUp(WorkCopy());
  CatchUp(Payload());
}

void RemoveWorkFiles(const std::string& network_dir) {
  Forget(Payload());
  Forget(WorkCopy());
  std::string ignored;
  platform::DeleteFile(PayloadPath(network_dir), ignored);
  platform::DeleteFile(WorkCopyPath(network_dir), ignored);
}

bool BuildEnvelope(const settings::MethodPasswords& passwords, std::uint16_t method,
                   std::string_view name, std::uint32_t data_length, Envelope& out) {
  int slot = settings::PasswordSlotForMethod(method);
  if (slot < 0) return false;
  out.fill(0);
  std::string password = settings::PasswordText(passwords, static_cast<std::size_t>(slot));
  if (password.size() > kEnvPasswordLen) password.resize(kEnvPasswordLen);
  // A 25-character password has no terminator of its own: the name follows it directly.
  for (std::size_t i = 0; i < password.size(); ++i) {
    out[kEnvPasswordOff + i] = static_cast<std::uint8_t>(password[i]);
  }
  if (method == kFileUpdateMethod) {
    std::size_t n = std::min(name.size(), kEnvFileNameLen - 1);
    for (std::size_t i = 0; i < n; ++i) {
      out[kEnvFileNameOff + i] = static_cast<std::uint8_t>(name[i]);
    }
    platform::PutU16(out, kEnvMethodOff, kFileUpdateMethod);
  }
  platform::PutU32(out, kEnvDataLengthOff, data_length);
  return true;
}

void ChainEnvelope(std::span<std::uint8_t> envelope) {
  std::size_t n = 0;
  while (n < envelope.size() && envelope[n] != 0) ++n;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    envelope[i] = static_cast<std::uint8_t>(envelope[i] ^ envelope[i + 1]);
  }
}

void ScramblePass(std::span<std::uint8_t> data) {
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(data[i] ^ data[i + 1]);
  }
}

void ScrambleData(std::span<std::uint8_t> data, const std::function<void(int)>& before_pass) {
  if (before_pass) {
    for (int k = 0; k < 5; ++k) before_pass(k);
  }
  // Five passes in one sweep: after them byte i is the XOR of the original bytes i, i+1, i+4
  // and i+5 (the binomial coefficients of the fifth power, mod 2), bytes past the end counting
  // as zero. Going forward in place reads only bytes not yet written.
  const std::size_t n = data.size();
  std::uint8_t* d = data.data();
  std::size_t i = 0;
  for (; i + 5 < n; ++i) d[i] = static_cast<std::uint8_t>(d[i] ^ d[i + 1] ^ d[i + 4] ^ d[i + 5]);
  for (; i < n; ++i) {
    std::uint8_t v = d[i];
    if (i + 1 < n) v = static_cast<std::uint8_t>(v ^ d[i + 1]);
    if (i + 4 < n) v = static_cast<std::uint8_t>(v ^ d[i + 4]);
    d[i] = v;
  }
}

bool BuildUpdatePayload(const settings::MethodPasswords& passwords, std::uint16_t method,
                        std::string_view name, std::span<const std::uint8_t> data,
                        platform::Bytes& out, std::string& error,
                        const std::function<void(int)>& before_pass) {
  if (data.size() > kMaxUpdateDataLength) {
    std::string text = "'";
    text += name;
    text += "' is too big to send through the network!";
    error = std::move(text);
    return false;
  }
  Envelope envelope;
  if (!BuildEnvelope(passwords, method, name, static_cast<std::uint32_t>(data.size()), envelope)) {
    error = "No password slot for encryption method " + std::to_string(method);
    return false;
  }
  ChainEnvelope(envelope);
  out.assign(envelope.begin(), envelope.end());
  out.insert(out.end(), data.begin(), data.end());
  ScrambleData(std::span<std::uint8_t>(out).subspan(kEnvelopeSize), before_pass);
  return true;
}

namespace {

// The status window's form of a message, or the console's.
enum class MessageForm { status, console };

// A name of plain file-name bytes that only its length keeps from being one.
bool TooLongPlainName(const std::string& name) {
  return name.size() > 12 && std::all_of(name.begin(), name.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 0x20 &&
                  std::string_view("\\/:*?").find(c) == std::string_view::npos;
         });
}

void Complain(platform::OutputPort& out, MessageForm form, const std::string& what) {
  ReportError(out, form == MessageForm::status ? Voice::status : Voice::console, what);
}

// Why nothing of the network directory is found, when the directory itself is not there (or
// is a file, or cannot be searched): the sysop would look in the directory meant and see the file.
std::string MissingDirectory(const std::string& network_dir) {
  const platform::HostPath dir = platform::ResolveDosPath(network_dir);
  // Without its final separator: a file of the name is then found, not refused as ENOTDIR.
  std::string path = dir.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  const bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
  const int err = found ? 0 : path.empty() ? ENOENT : errno;
  if (network_dir.empty() || !dir.ok || (found && S_ISDIR(st.st_mode))) return {};
  std::string text = ": the network directory " + platform::ShownPath(network_dir);
  if (!dir.path.empty() && dir.path.front() == '/' && network_dir.front() != '/') {
    text += " (" + dir.path + ")";
  }
  if (found) return text + " is not a directory";
  if (err != ENOENT && err != ENOTDIR) return text + ": " + std::strerror(err);
  return text + " is not there";
}

bool PresenceCheck(platform::OutputPort& out, MessageForm form, const std::string& network_dir,
                   const std::string& name) {
  // Only a file of the network directory itself may be meant: the name travels to the nodes.
  if (TooLongPlainName(name)) {
    Complain(out, form, "'" + name + "' is longer than 12 characters");
    return false;
  }
  if (!platform::IsPlainDosFileName(name)) {
    Complain(out, form, "'" + name + "' is not a file name of the network directory");
    return false;
  }
  if (IsNeverSentName(name)) {
    Complain(out, form, NeverSentText(name));
    return false;
  }
  std::string why;
  if (platform::OrdinaryFileExists(network_dir + "\\" + name, why)) return true;
  // A drive that is not mapped is named with its variable, not taken for a missing file.
  Complain(out, form,
           why.empty() ? "File " + name + " Not found" + MissingDirectory(network_dir) : why);
  return false;
}

}  // namespace

bool NetFileExists(platform::OutputPort& status, const std::string& network_dir,
                   const std::string& name) {
  return PresenceCheck(status, MessageForm::status, network_dir, name);
}

bool NetFileExistsConsole(platform::OutputPort& console, const std::string& network_dir,
                          const std::string& name) {
  return PresenceCheck(console, MessageForm::console, network_dir, name);
}

bool EncryptUpdate(platform::OutputPort& progress, platform::OutputPort& failures,
                   const settings::SettingsInForce& s, std::uint16_t method,
                   const std::string& name, platform::Bytes* payload_out,
                   const platform::Bytes* contents) {
  const std::string& dir = s.net.network_dir;
  if (method == kFileUpdateMethod && TooLongPlainName(name)) {
    Abort(failures, "'" + name + "' is longer than 12 characters");
    return false;
  }
  if (method == kFileUpdateMethod && !platform::IsPlainDosFileName(name)) {
    Abort(failures, "'" + name + "' is not a plain file name of the network directory");
    return false;
  }
  if (method == kFileUpdateMethod && IsNeverSentName(name)) {
    Abort(failures, NeverSentText(name));
    return false;
  }
  if (settings::PasswordSlotForMethod(method) < 0) {
    Abort(failures, "No password slot for encryption method " + std::to_string(method));
    return false;
  }
  progress.Printf("  Encrypting '%s'...", name.c_str());

  // The work copy, byte for byte.
  std::string error;
  platform::Bytes data;
  platform::FileFailure why;
  bool read = true;
  if (contents != nullptr) {
    data = *contents;
  } else {
    read = platform::ReadWholeFileAtMost(dir + name, kMaxUpdateDataLength, data, error, &why);
    if (!read && why.code != EFBIG) {
      Abort(failures, error);
      return false;
    }
  }
  // A work file that cannot be written says nothing of the file being sent, which the
  // console shows no line for: the reason names it.
  const auto not_encrypted = [&name](const std::string& reason) {
    std::string text(1, '\'');
    text.append(name).append("' could not be encrypted: ");
    return text.append(reason);
  };
  const bool as_left = WorkFilesAsLeft(dir);
  if (read && !Put(WorkCopy(), WorkCopyPath(dir), data, as_left, error)) {
    Abort(failures, not_encrypted(error));
    return false;
  }

  // The work copy now holds exactly `data`; scramble that. Too big, whether read or handed
  // over: an empty payload file, so no stale payload of an earlier update can be taken for this.
  if (!read || data.size() > kMaxUpdateDataLength) {
    Forget(Payload());
    platform::WriteWholeFile(PayloadPath(dir), {}, error);
    Abort(failures, "'" + name + "' is too big to send through the network!");
    return false;
  }
  platform::Bytes payload;
  const auto spinner = [&progress](int k) {
    const char turn[2] = {kSpinner[k], '\b'};
    progress.Write(std::string_view(turn, 2));
  };
  if (!BuildUpdatePayload(s.passwords, method, name, data, payload, error, spinner)) {
    Abort(failures, error);
    return false;
  }
  if (!Put(Payload(), PayloadPath(dir), payload, as_left, error)) {
    Abort(failures, not_encrypted(error));
    return false;
  }

  if (method != kFileUpdateMethod) {
    Forget(WorkCopy());
    platform::DeleteFile(WorkCopyPath(dir), error);
  }
  if (payload_out != nullptr) *payload_out = std::move(payload);
  progress.Write("Done!\n");
  return true;
}

bool EncryptUpdate(platform::OutputPort& status, const settings::SettingsInForce& s,
                   std::uint16_t method, const std::string& name) {
  return EncryptUpdate(status, status, s, method, name, nullptr);
}

}  // namespace packet
