// Stand-in for the simulator's client library, for tests. It keeps the contract the program relies
// on: SimConnect_Open fails without a simulator; with one it succeeds, and from then on the given
// message is posted to the given window whenever records wait; SimConnect_CallDispatch hands the
// waiting records to the callback on the calling thread. Mapping waits for the simulator's answer
// so a test can make a mapping fail. Every request is a numbered packet, as
// SimConnect_GetLastSentPacketID reports.
//
// Two environment variables let a test watch and slow it:
//   TAVREL_SIMSTUB_LOG            a file that gets one line per event: "OPEN-BEGIN", "OPEN-END ok|fail",
//                                 "CLOSE", "OVERLAP <function>" when a call enters while another
//                                 runs, and "DETACH open=<sessions opened and not closed>"
//   TAVREL_SIMSTUB_OPEN_DELAY_MS  SimConnect_Open first waits that long, as one that names a
//                                 simulator on an unreachable machine does
//   TAVREL_SIMSTUB_EARLY_RECORD   when set, SimConnect_Open returns only after the open record
//                                 has arrived and its notice was posted, the order a fast
//                                 simulator can give
//
// Built twice: once complete, once without SimConnect_TransmitClientEvent (STANDIN_INCOMPLETE).
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "StandInProtocol.h"

// Exported through the .def files, so the x86 names carry no @n suffix, as the real library's.
#define SIMAPI extern "C" HRESULT __stdcall

namespace {

#pragma pack(push, 4)
struct RecvHeader {
  DWORD dwSize;
  DWORD dwVersion;
  DWORD dwID;
};
struct RecvOpen : RecvHeader {
  char szApplicationName[256];
  DWORD versions[8];
  DWORD dwReserved1;
  DWORD dwReserved2;
};
#pragma pack(pop)

struct RecvException : RecvHeader {
  DWORD dwException;
  DWORD dwSendID;
  DWORD dwIndex;
};

constexpr DWORD kRecvException = 1;
constexpr DWORD kRecvOpen = 2;
constexpr DWORD kRecvQuit = 3;
constexpr DWORD kRecordVersion = 4;

using DispatchProc = void(__stdcall*)(RecvHeader* data, DWORD size, void* context);

std::string Variable(const char* name) {
  char buffer[1024];
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

void StubLog(const std::string& line) {
  static std::mutex mutex;
  const std::string path = Variable("TAVREL_SIMSTUB_LOG");
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(mutex);
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// The real library is not made for calls from two threads at once; the stand-in says when it
// gets them.
std::atomic<int> g_callsInside{0};
std::atomic<int> g_openSessions{0};
class CallGuard {
 public:
  explicit CallGuard(const char* function) {
    if (g_callsInside.fetch_add(1) != 0) StubLog(std::string("OVERLAP ") + function);
  }
  ~CallGuard() { g_callsInside.fetch_sub(1); }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;
};

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// One connection to the simulator. Sessions are never freed: a handle stays safe to pass in after
// the simulator has gone, as the program does when it fires a macro of an ended session.
class Session {
 public:
  Session(HANDLE pipe, HWND window, UINT message, HANDLE event)
      : Pipe_(pipe), Window_(window), Message_(message), Event_(event) {}

  bool Send(const std::string& line) {
    std::lock_guard<std::mutex> lock(WriteMutex_);
    if (Broken_) return false;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD written = 0;
    BOOL ok = WriteFile(Pipe_, line.data(), static_cast<DWORD>(line.size()), nullptr, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(Pipe_, &ov, &written, TRUE);
    CloseHandle(ov.hEvent);
    return ok != FALSE;
  }

  // Numbers a request as the packet it is sent in.
  DWORD NextPacket() { return ++LastPacket_; }
  DWORD LastPacket() const { return LastPacket_; }

  // Sends a request and waits for the simulator's "REPLY ..." line.
  bool Ask(const std::string& line) {
    std::unique_lock<std::mutex> lock(ReplyMutex_);
    Replies_.clear();
    lock.unlock();
    if (!Send(line)) return false;
    lock.lock();
    if (!ReplyReady_.wait_for(lock, std::chrono::seconds(10), [&] { return !Replies_.empty() || Broken_; }))
      return false;
    return !Replies_.empty() && Replies_.front() == "REPLY OK";
  }

  void StartReader() {
    // The reader holds its own reference to the library, so a FreeLibrary by the program while
    // it runs cannot pull the code out from under it.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThisModule), &self);
    HANDLE thread = CreateThread(nullptr, 0, &Session::ReaderMain, this, 0, nullptr);
    if (thread != nullptr)
      CloseHandle(thread);
    else
      FreeLibrary(self);
  }

  // Waits (bounded) until a record is waiting for the client.
  void WaitForRecord() {
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard<std::mutex> lock(QueueMutex_);
        if (!Queue_.empty()) return;
      }
      Sleep(10);
    }
  }

  std::vector<std::vector<char>> TakeRecords() {
    std::lock_guard<std::mutex> lock(QueueMutex_);
    std::vector<std::vector<char>> records(Queue_.begin(), Queue_.end());
    Queue_.clear();
    return records;
  }

  // The simulator hangs up on "CLOSE"; a closed session gets no quit record.
  void Close() {
    Closed_ = true;
    Send("CLOSE");
  }

 private:
  static DWORD WINAPI ReaderMain(void* self) {
    static_cast<Session*>(self)->ReadUntilBroken();
    FreeLibraryAndExitThread(ThisModule(), 0);
  }

  void ReadUntilBroken() {
    bool quitSeen = false;
    for (;;) {
      char buffer[kStandInMessageMax];
      OVERLAPPED ov{};
      ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      DWORD read = 0;
      BOOL ok = ReadFile(Pipe_, buffer, sizeof buffer, nullptr, &ov);
      if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(Pipe_, &ov, &read, TRUE);
      else if (ok) GetOverlappedResult(Pipe_, &ov, &read, FALSE);
      CloseHandle(ov.hEvent);
      if (!ok) break;
      std::string line(buffer, read);
      if (line.rfind("REPLY ", 0) == 0) {
        std::lock_guard<std::mutex> lock(ReplyMutex_);
        Replies_.push_back(line);
        ReplyReady_.notify_all();
        continue;
      }
      if (line == "RECV_QUIT") quitSeen = true;
      Deliver(ParseRecord(line));
    }
    {
      std::lock_guard<std::mutex> lock(ReplyMutex_);
      Broken_ = true;
      ReplyReady_.notify_all();
    }
    // A simulator that vanished without saying goodbye still ends the session for the client.
    if (!quitSeen && !Closed_) Deliver(Bare(kRecvQuit));
  }

  static std::vector<char> Bare(DWORD kind) {
    std::vector<char> record(sizeof(RecvHeader));
    RecvHeader header{sizeof(RecvHeader), kRecordVersion, kind};
    std::memcpy(record.data(), &header, sizeof header);
    return record;
  }

  static std::vector<char> ParseRecord(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "RECV_OPEN") {
      RecvOpen open{};
      open.dwSize = sizeof open;
      open.dwVersion = kRecordVersion;
      open.dwID = kRecvOpen;
      for (DWORD& v : open.versions) in >> v;
      std::string name;
      std::getline(in >> std::ws, name);
      std::strncpy(open.szApplicationName, name.c_str(), sizeof open.szApplicationName - 1);
      std::vector<char> record(sizeof open);
      std::memcpy(record.data(), &open, sizeof open);
      return record;
    }
    if (word == "RECV_QUIT") return Bare(kRecvQuit);
    if (word == "RECV_EXCEPTION") {
      RecvException exception{};
      exception.dwSize = sizeof exception;
      exception.dwVersion = kRecordVersion;
      exception.dwID = kRecvException;
      in >> exception.dwException >> exception.dwSendID >> exception.dwIndex;
      std::vector<char> record(sizeof exception);
      std::memcpy(record.data(), &exception, sizeof exception);
      return record;
    }
    DWORD kind = 0;
    in >> kind;
    return Bare(kind);
  }

  void Deliver(std::vector<char> record) {
    {
      std::lock_guard<std::mutex> lock(QueueMutex_);
      Queue_.push_back(std::move(record));
    }
    if (Window_ != nullptr) PostMessageA(Window_, Message_, 0, 0);
    if (Event_ != nullptr) SetEvent(Event_);
  }

  HANDLE Pipe_;
  HWND Window_;
  UINT Message_;
  HANDLE Event_;
  std::mutex WriteMutex_;
  std::mutex QueueMutex_;
  std::deque<std::vector<char>> Queue_;
  std::mutex ReplyMutex_;
  std::condition_variable ReplyReady_;
  std::vector<std::string> Replies_;
  std::atomic<bool> Broken_{false};
  std::atomic<bool> Closed_{false};
  std::atomic<DWORD> LastPacket_{0};
};

Session* FromHandle(HANDLE handle) { return static_cast<Session*>(handle); }

HRESULT OpenSession(HANDLE* phSimConnect, LPCSTR szName, HWND hWnd, DWORD UserEventWin32, HANDLE hEventHandle,
                    DWORD ConfigIndex);

constexpr HRESULT kFail = E_FAIL;

}  // namespace

SIMAPI SimConnect_Open(HANDLE* phSimConnect, LPCSTR szName, HWND hWnd, DWORD UserEventWin32, HANDLE hEventHandle,
                       DWORD ConfigIndex) {
  CallGuard guard("SimConnect_Open");
  StubLog("OPEN-BEGIN");
  const HRESULT result = OpenSession(phSimConnect, szName, hWnd, UserEventWin32, hEventHandle, ConfigIndex);
  StubLog(result >= 0 ? "OPEN-END ok" : "OPEN-END fail");
  if (result >= 0) ++g_openSessions;
  return result;
}

namespace {
HRESULT OpenSession(HANDLE* phSimConnect, LPCSTR szName, HWND hWnd, DWORD UserEventWin32, HANDLE hEventHandle,
                    DWORD ConfigIndex) {
  if (phSimConnect == nullptr || szName == nullptr) return E_POINTER;
  const std::string delay = Variable("TAVREL_SIMSTUB_OPEN_DELAY_MS");
  if (!delay.empty()) Sleep(static_cast<DWORD>(std::strtoul(delay.c_str(), nullptr, 10)));
  const std::string pipeName = StandInPipeName();
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
    pipe = CreateFileA(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
    // All instances busy for a moment: wait briefly for the simulator to offer the next one.
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeA(pipeName.c_str(), 2000);
  }
  if (pipe == INVALID_HANDLE_VALUE) return kFail;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);

  auto* session = new Session(pipe, hWnd, UserEventWin32, hEventHandle);
  const std::string hello = "HELLO " + std::to_string(reinterpret_cast<uintptr_t>(hWnd)) + " " +
                            std::to_string(UserEventWin32) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(hEventHandle)) + " " +
                            std::to_string(ConfigIndex) + " " + szName;
  if (!session->Send(hello)) {
    CloseHandle(pipe);
    delete session;
    return kFail;
  }
  session->StartReader();
  if (!Variable("TAVREL_SIMSTUB_EARLY_RECORD").empty()) session->WaitForRecord();
  *phSimConnect = session;
  return S_OK;
}
}  // namespace

SIMAPI SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext) {
  CallGuard guard("SimConnect_CallDispatch");
  if (hSimConnect == nullptr || pfcnDispatch == nullptr) return E_POINTER;
  for (auto& record : FromHandle(hSimConnect)->TakeRecords())
    pfcnDispatch(reinterpret_cast<RecvHeader*>(record.data()), static_cast<DWORD>(record.size()), pContext);
  return S_OK;
}

SIMAPI SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, DWORD EventID, const char* EventName) {
  CallGuard guard("SimConnect_MapClientEventToSimEvent");
  if (hSimConnect == nullptr) return E_POINTER;
  const std::string name = EventName ? EventName : "";
  const DWORD packet = FromHandle(hSimConnect)->NextPacket();
  return FromHandle(hSimConnect)->Ask("MAP " + std::to_string(packet) + " " + std::to_string(EventID) + " " + name)
             ? S_OK
             : kFail;
}

#ifndef STANDIN_INCOMPLETE
SIMAPI SimConnect_TransmitClientEvent(HANDLE hSimConnect, DWORD ObjectID, DWORD EventID, DWORD dwData,
                                      DWORD GroupID, DWORD Flags) {
  CallGuard guard("SimConnect_TransmitClientEvent");
  if (hSimConnect == nullptr) return E_POINTER;
  FromHandle(hSimConnect)->NextPacket();
  std::string line = "TRANSMIT " + std::to_string(ObjectID) + " " + std::to_string(EventID) + " " +
                     std::to_string(dwData) + " " + std::to_string(GroupID) + " " + std::to_string(Flags);
  return FromHandle(hSimConnect)->Send(line) ? S_OK : kFail;
}
#endif

SIMAPI SimConnect_Close(HANDLE hSimConnect) {
  CallGuard guard("SimConnect_Close");
  if (hSimConnect == nullptr) return E_POINTER;
  FromHandle(hSimConnect)->Close();
  --g_openSessions;
  StubLog("CLOSE");
  return S_OK;
}

SIMAPI SimConnect_GetLastSentPacketID(HANDLE hSimConnect, DWORD* pdwSendID) {
  CallGuard guard("SimConnect_GetLastSentPacketID");
  if (hSimConnect == nullptr || pdwSendID == nullptr) return E_POINTER;
  *pdwSendID = FromHandle(hSimConnect)->LastPacket();
  return S_OK;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_DETACH) StubLog("DETACH open=" + std::to_string(g_openSessions.load()));
  return TRUE;
}
