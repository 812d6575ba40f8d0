#pragma once
// The conversation between the stand-in SimConnect.dll and the stand-in simulator (fakesim.exe)
// over one message-mode named pipe. Every message is one line of text without a line end.
//
//   library -> simulator
//     "HELLO <window> <message> <event handle> <config index> <client name>"   SimConnect_Open
//     "MAP <packet> <event id> <event name>"              answered with "REPLY OK" or "REPLY FAIL"
//     "TRANSMIT <object> <event id> <data> <group> <flags>"
//     "CLOSE"                                             sent by SimConnect_Close
//   simulator -> library
//     "RECV_OPEN <8 version numbers> <application name>"  the open record
//     "RECV_QUIT"                                         the quit record; the pipe closes after it
//     "RECV_EXCEPTION <exception> <packet> <index>"       an exception record about a request
//     "RECV <kind>"                                       a bare record of any other kind
//     "REPLY OK" / "REPLY FAIL"                           the answer to MAP

// The pipe both sides use unless the environment variable TAVREL_FAKESIM_PIPE names another.
#define STANDIN_DEFAULT_PIPE "\\\\.\\pipe\\TavrelStandInSimulator"
#define STANDIN_PIPE_VARIABLE "TAVREL_FAKESIM_PIPE"

#include <windows.h>

#include <string>

inline std::string StandInPipeName() {
  char buffer[512];
  DWORD n = GetEnvironmentVariableA(STANDIN_PIPE_VARIABLE, buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string(STANDIN_DEFAULT_PIPE);
}

// Largest message either side sends.
constexpr DWORD kStandInMessageMax = 1024;
