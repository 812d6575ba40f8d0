// Stand-in simulator for tests: serves the stand-in SimConnect.dll over a named pipe and writes
// everything its clients ask of it to a log file, one line each.
//
//   fakesim.exe --log FILE [--refuse NAME]... [--unknown NAME]... [--stop-file FILE]
//               [--app-name TEXT] [--extra-record KIND] [--pipe NAME]
//
// --refuse makes the mapping call fail; --unknown accepts it and then sends the exception record
// the real simulator sends for an event name it does not know (exception 7, naming the packet).
//
// Log lines (LF line ends, appended, each written whole):
//   READY                                      the pipe is open for clients
//   OPEN name=<client> window=<n> message=<n> event=<n> config=<n>
//   MAP <id> <event name>                      a mapping accepted
//   REFUSE <id> <event name>                   a mapping refused (--refuse)
//   UNKNOWN <id> <event name>                  a mapping answered with an exception (--unknown)
//   TRANSMIT object=<n> event=<id> data=<n> group=<n> flags=<n> name=<mapped name or ?>
//                                              (data as a signed 32-bit number)
//   CLOSE                                      a client called SimConnect_Close
//   DISCONNECT                                 a client went away
//   QUIT                                       the stop file appeared; quit records sent
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../simstub/StandInProtocol.h"

namespace {

struct Options {
  std::string LogPath;
  std::set<std::string> Refused;
  std::set<std::string> Unknown;
  std::string StopFile;
  std::string AppName = "Stand-in Simulator";
  std::string Pipe = StandInPipeName();
  long ExtraRecord = -1;
};

std::mutex g_logMutex;
std::string g_logPath;

void Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  HANDLE file = CreateFileA(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// Overlapped I/O, so that the stop watcher can write a quit record while a reader waits.
bool PipeIo(HANDLE pipe, bool write, void* buffer, DWORD size, DWORD* done) {
  OVERLAPPED ov{};
  ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  BOOL ok = write ? WriteFile(pipe, buffer, size, nullptr, &ov) : ReadFile(pipe, buffer, size, nullptr, &ov);
  if (ok || GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(pipe, &ov, done, TRUE);
  CloseHandle(ov.hEvent);
  return ok != FALSE;
}

class Client {
 public:
  explicit Client(HANDLE pipe) : Pipe_(pipe) {}
  ~Client() { CloseHandle(Pipe_); }

  bool Send(const std::string& line) {
    std::lock_guard<std::mutex> lock(WriteMutex_);
    std::string copy = line;
    DWORD done = 0;
    return PipeIo(Pipe_, true, copy.data(), static_cast<DWORD>(copy.size()), &done);
  }
  bool Receive(std::string& line) {
    char buffer[kStandInMessageMax];
    DWORD done = 0;
    if (!PipeIo(Pipe_, false, buffer, sizeof buffer, &done)) return false;
    line.assign(buffer, done);
    return true;
  }
  // Waits until the client has read what was sent, so closing does not drop it.
  void Flush() { FlushFileBuffers(Pipe_); }

  std::map<unsigned long, std::string> Mapped;

 private:
  HANDLE Pipe_;
  std::mutex WriteMutex_;
};

Options g_options;
std::mutex g_clientsMutex;
std::vector<std::shared_ptr<Client>> g_clients;

void Serve(const std::shared_ptr<Client>& client) {
  std::string line;
  while (client->Receive(line)) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "HELLO") {
      unsigned long long window = 0, event = 0;
      unsigned long message = 0, config = 0;
      std::string name;
      in >> window >> message >> event >> config;
      std::getline(in >> std::ws, name);
      Log("OPEN name=" + name + " window=" + std::to_string(window) + " message=" + std::to_string(message) +
          " event=" + std::to_string(event) + " config=" + std::to_string(config));
      client->Send("RECV_OPEN 10 0 61259 0 10 0 61259 0 " + g_options.AppName);
      if (g_options.ExtraRecord >= 0) client->Send("RECV " + std::to_string(g_options.ExtraRecord));
    } else if (verb == "MAP") {
      unsigned long packet = 0, id = 0;
      std::string name;
      in >> packet >> id;
      std::getline(in >> std::ws, name);
      if (g_options.Refused.count(name)) {
        Log("REFUSE " + std::to_string(id) + " " + name);
        client->Send("REPLY FAIL");
      } else if (g_options.Unknown.count(name)) {
        Log("UNKNOWN " + std::to_string(id) + " " + name);
        client->Send("REPLY OK");
        client->Send("RECV_EXCEPTION 7 " + std::to_string(packet) + " 0");  // NAME_UNRECOGNIZED
      } else {
        client->Mapped[id] = name;
        Log("MAP " + std::to_string(id) + " " + name);
        client->Send("REPLY OK");
      }
    } else if (verb == "TRANSMIT") {
      unsigned long object = 0, id = 0, data = 0, group = 0, flags = 0;
      in >> object >> id >> data >> group >> flags;
      auto it = client->Mapped.find(id);
      Log("TRANSMIT object=" + std::to_string(object) + " event=" + std::to_string(id) + " data=" +
          std::to_string(static_cast<long>(static_cast<int32_t>(data))) + " group=" + std::to_string(group) + " flags=" + std::to_string(flags) +
          " name=" + (it == client->Mapped.end() ? std::string("?") : it->second));
    } else if (verb == "CLOSE") {
      Log("CLOSE");
      break;
    }
  }
  if (line != "CLOSE") Log("DISCONNECT");
  std::lock_guard<std::mutex> lock(g_clientsMutex);
  for (auto it = g_clients.begin(); it != g_clients.end(); ++it)
    if (*it == client) {
      g_clients.erase(it);
      break;
    }
}

DWORD WINAPI ClientThread(void* param) {
  std::unique_ptr<std::shared_ptr<Client>> client(static_cast<std::shared_ptr<Client>*>(param));
  Serve(*client);
  return 0;
}

DWORD WINAPI StopWatcher(void*) {
  while (GetFileAttributesA(g_options.StopFile.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  std::vector<std::shared_ptr<Client>> clients;
  {
    std::lock_guard<std::mutex> lock(g_clientsMutex);
    clients = g_clients;
  }
  for (auto& c : clients) c->Send("RECV_QUIT");
  for (auto& c : clients) c->Flush();
  Log("QUIT");
  DeleteFileA(g_options.StopFile.c_str());
  ExitProcess(0);
}

bool ParseArgs(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--log" && hasValue) g_options.LogPath = argv[++i];
    else if (arg == "--refuse" && hasValue) g_options.Refused.insert(argv[++i]);
    else if (arg == "--unknown" && hasValue) g_options.Unknown.insert(argv[++i]);
    else if (arg == "--stop-file" && hasValue) g_options.StopFile = argv[++i];
    else if (arg == "--app-name" && hasValue) g_options.AppName = argv[++i];
    else if (arg == "--extra-record" && hasValue) g_options.ExtraRecord = std::strtol(argv[++i], nullptr, 10);
    else if (arg == "--pipe" && hasValue) g_options.Pipe = argv[++i];
    else return false;
  }
  return !g_options.LogPath.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseArgs(argc, argv)) {
    std::fprintf(stderr,
                 "usage: fakesim --log FILE [--refuse NAME]... [--unknown NAME]... [--stop-file FILE] [--app-name TEXT]"
                 " [--extra-record KIND] [--pipe NAME]\n");
    return 2;
  }
  g_logPath = g_options.LogPath;
  if (!g_options.StopFile.empty()) {
    DeleteFileA(g_options.StopFile.c_str());  // a leftover from an earlier run must not stop this one
    CloseHandle(CreateThread(nullptr, 0, &StopWatcher, nullptr, 0, nullptr));
  }
  bool announced = false;
  for (;;) {
    HANDLE pipe = CreateNamedPipeA(g_options.Pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                   4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "fakesim: cannot create %s (error %lu)\n", g_options.Pipe.c_str(), GetLastError());
      return 1;
    }
    if (!announced) {
      Log("READY");
      announced = true;
    }
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    BOOL connected = ConnectNamedPipe(pipe, &ov);
    DWORD unused = 0;
    if (!connected) {
      const DWORD error = GetLastError();
      if (error == ERROR_PIPE_CONNECTED) connected = TRUE;
      else if (error == ERROR_IO_PENDING) connected = GetOverlappedResult(pipe, &ov, &unused, TRUE);
    }
    CloseHandle(ov.hEvent);
    if (!connected) {
      CloseHandle(pipe);
      continue;
    }
    auto client = std::make_shared<Client>(pipe);
    {
      std::lock_guard<std::mutex> lock(g_clientsMutex);
      g_clients.push_back(client);
    }
    HANDLE thread = CreateThread(nullptr, 0, &ClientThread, new std::shared_ptr<Client>(client), 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
  }
}
