#pragma once
// The memory that Keytrap.dll shares between Tavrel and every process it is loaded into.
//
// Two named mappings in the session's namespace, made by the process that sets the hook:
//   the control block   names the window to ask; only its owner writes it, others map it read-only;
//   the press block     the decision for each key currently held, and the breaker; written by
//                       every hooked process, but not by processes below medium integrity.
// A press's key-up may be taken by another process than its key-down (the focus moves while
// the key is held), so its decision must be in shared memory. The layout is the same for both
// architectures; the version in the names keeps a library of another layout away.
#include <windows.h>

#include "Breaker.h"

namespace keytrap {

constexpr wchar_t kControlName[] = L"Local\\Tavrel.Keytrap.Control.1";
constexpr wchar_t kPressName[] = L"Local\\Tavrel.Keytrap.Press.1";

struct ControlBlock {
  // Odd while the owner rewrites Window, OwnerProcess and Message: a reader that sees an odd or
  // a changed count reads again, so it never pairs one owner's window with another's message.
  volatile LONG Sequence;
  volatile DWORD Window;  // window handles carry 32 significant bits on both architectures
  volatile DWORD OwnerProcess;
  volatile DWORD Message;
  volatile LONG AskEveryKey;  // while learning a key or logging: every key is asked
  volatile LONG BoundKeys[8];  // bit (vk % 32) of word (vk / 32): keys some macro is bound to
};

enum PressState : LONG { kIdle = 0, kPassing = 1, kSwallowing = 2 };

struct PressBlock {
  volatile LONG Press[256];  // PressState of each virtual key, decided at its first key-down
  volatile LONG BreakerOpen;
  volatile LONG BreakerLastProbe;
  volatile LONG BreakerGoodProbes;
};

static_assert(sizeof(ControlBlock) == 52, "the control block is shared by both architectures");
static_assert(sizeof(PressBlock) == 256 * 4 + 12, "the press block is shared by both architectures");
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4, "32-bit words in shared memory");

}  // namespace keytrap
