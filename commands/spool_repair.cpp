/*
 * Turns a torn spool noted by an earlier send into one yes/no question and, on Y, one cut, with
 * the outcome reported in the status window.
 */
#include "commands/spool_repair.h"

#include "packet/send.h"
#include "packet/spool.h"
#include "platform/format.h"

namespace commands {

bool OfferTornTailCut(const Context& ports) {
  packet::TornSpool torn;
  // Taking the note clears it, so a later call asks again only after another send is refused.
  if (!packet::TakeTornSpool(torn)) return false;
  // Only the spool of this run's network is ours to cut.
  if (torn.network_dir != ports.settings.net.network_dir) return false;
  const std::string question = "Cut the torn end of P99.NET off into P99.BAD (Y/N)?";
  if (!ports.user.AskYesNo(
          YesNoQuestion{question, CentredColumn(question), 11, QuestionLook::caution})) {
    ports.status.Write("\n  P99.NET stays as it is: nothing can be sent until it is cut.\n");
    return false;
  }
  std::uint64_t cut = 0, at = 0;
  std::string error;
  if (!packet::CutTornTail(torn.network_dir, cut, at, error)) {
    packet::ReportError(ports.status, packet::Voice::status, error);
    return false;
  }
  // A cut of zero bytes means the file was whole again by then; false tells the caller no tail
  // moved.
  if (cut == 0) {
    ports.status.Write("\n  P99.NET ends on a packet boundary again: nothing was cut.\n");
    return false;
  }
  ports.status.Printf("\n  Moved %llu bytes from offset %llu of P99.NET to P99.BAD.\n",
                      static_cast<unsigned long long>(cut), static_cast<unsigned long long>(at));
  return true;
}

}  // namespace commands
