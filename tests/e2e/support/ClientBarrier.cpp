// _NET_WM_PING on a private connection that watches the root for the answers.
#include "support/ClientBarrier.h"

namespace forms::e2e {
namespace {

bool IsPong(const XEvent& event, Atom protocols, Atom ping, long token) {
  return event.type == ClientMessage && event.xclient.message_type == protocols &&
         static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == token;
}

bool PingOnce(const XConnection& own, Window window, long token, Millis timeout) {
  const Atom protocols = own.GetAtom("WM_PROTOCOLS");
  const Atom ping = own.GetAtom("_NET_WM_PING");
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = token;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(own.get(), window, False, NoEventMask, &event);
  own.Sync();
  return PollUntil(timeout, [&] {
    while (XPending(own.get()) > 0) {
      XEvent answer{};
      XNextEvent(own.get(), &answer);
      if (IsPong(answer, protocols, ping, token)) return true;
    }
    return false;
  });
}

}  // namespace

::testing::AssertionResult WaitForClientToCatchUp(const XConnection& x, Window window, int rounds,
                                                  Millis timeout) {
  // Answers are sent to the root for its structure listeners (Qt) or substructure listeners
  // (the protocol's wording); a private connection keeps them, and everything else these
  // selections bring, off the shared one.
  XConnection own;
  XSelectInput(own.get(), own.Root(), StructureNotifyMask | SubstructureNotifyMask);
  own.Sync();
  x.Sync();  // the input to wait for has reached the server
  static long next_token = 0x5000;
  for (int round = 0; round < rounds; ++round) {
    if (!PingOnce(own, window, ++next_token, timeout)) {
      return ::testing::AssertionFailure()
             << "window 0x" << std::hex << window << std::dec << " did not answer ping "
             << round + 1 << " of " << rounds;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace forms::e2e
