// The simulator library binding against the stand-in SimConnect.dll and simulator (tools/).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/win/SimConnectBinding.h"
#include "support/WinTest.h"

namespace {

using wintest::ProgramFolder;

// Both libraries share the file name SimConnect.dll and differ only by folder, so every check
// below compares full paths.
std::string StubPath() { return ProgramFolder() + "simstub\\SimConnect.dll"; }
std::string IncompleteStubPath() { return ProgramFolder() + "simstub-incomplete\\SimConnect.dll"; }
std::string FakeSimPath() { return ProgramFolder() + "tools\\fakesim.exe"; }

// GetModuleHandleA takes no reference, so checking whether a file is mapped never keeps it loaded.
bool Loaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

// The notification window below takes its messages itself: waiting must not handle them.
bool WaitFor(const std::function<bool()>& done) { return wintest::WaitWithoutPumping(done); }

// Binary mode keeps bytes as written, and getline splits at LF. A log that does not exist yet
// gives an empty vector, so the polling callers simply keep waiting.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
// The whole file is read again on every call, and a line must match exactly, with no prefix
// matching.
bool HasLine(const std::string& path, const std::string& line) {
  for (const auto& l : ReadLines(path))
    if (l == line) return true;
  return false;
}

// The process id in the name keeps runs of the test program apart. A failed CreateDirectoryA is
// ignored, so a folder already there is reused. GetTempPathA ends with a backslash, so
// "tavrel-cwd-" with process 1234 gives "<temp>\tavrel-cwd-1234", without a trailing separator.
std::string TempFolder(const char* name) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  std::string folder = std::string(base) + name + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Unloading before and after each test means every test starts with no library bound and leaves
// none behind.
class SimBinding : public testing::Test {
 protected:
  void SetUp() override { UnloadSimLibrary(); }
  void TearDown() override { UnloadSimLibrary(); }

  // Failed loads are checked with this: every slot and the table pointer must be null, so no
  // partial binding is left behind.
  static void ExpectAllSlotsEmpty() {
    for (size_t i = 0; i < SimEntryPointCount(); ++i)
      EXPECT_EQ(SimEntryPointAddress(i), nullptr) << SimEntryPointName(i);
    EXPECT_EQ(LoadedSimFunctions(), nullptr);
  }
};

TEST_F(SimBinding, LoadingTheStandInBindsTheFourCalledFunctions) {
  // The index 64 checked at the end relies on this count.
  ASSERT_EQ(SimEntryPointCount(), 65u);
  ASSERT_TRUE(LoadSimLibrary(StubPath().c_str()));
  const SimFunctions* sim = LoadedSimFunctions();
  ASSERT_NE(sim, nullptr);
  // The same full path finds the module that LoadSimLibrary mapped. Comparing the Open slot with
  // GetProcAddress shows the slot holds the export itself.
  HMODULE module = GetModuleHandleA(StubPath().c_str());
  EXPECT_EQ(reinterpret_cast<void*>(sim->Open), reinterpret_cast<void*>(GetProcAddress(module, "SimConnect_Open")));
  EXPECT_NE(sim->CallDispatch, nullptr);
  EXPECT_NE(sim->MapClientEventToSimEvent, nullptr);
  EXPECT_NE(sim->TransmitClientEvent, nullptr);

  // These two, with the four above, are the six non-empty slots counted below.
  EXPECT_NE(sim->Close, nullptr);
  EXPECT_NE(sim->GetLastSentPacketID, nullptr);

  // The stand-in exports six of the 65 names; the other slots stay empty without harm.
  int bound = 0;
  for (size_t i = 0; i < SimEntryPointCount(); ++i) bound += SimEntryPointAddress(i) != nullptr;
  EXPECT_EQ(bound, 6);
  // The first and last names fix both ends of the entry-point table's order.
  EXPECT_STREQ(SimEntryPointName(0), "SimConnect_AddClientEventToNotificationGroup");
  EXPECT_STREQ(SimEntryPointName(64), "SimConnect_WeatherSetObservation");
}

// The library lacks one called function, so the load fails, its module is no longer mapped
// afterwards, and nothing stays bound.
TEST_F(SimBinding, ALibraryLackingACalledFunctionCountsAsNotFoundAndIsReleased) {
  EXPECT_FALSE(LoadSimLibrary(IncompleteStubPath().c_str()));
  EXPECT_FALSE(Loaded(IncompleteStubPath()));
  ExpectAllSlotsEmpty();
}

// A later failed load does not keep the earlier good binding: it clears every slot.
TEST_F(SimBinding, AFailedLoadEmptiesSlotsAnEarlierLoadFilled) {
  ASSERT_TRUE(LoadSimLibrary(StubPath().c_str()));
  EXPECT_FALSE(LoadSimLibrary((ProgramFolder() + "no-such-folder\\SimConnect.dll").c_str()));
  ExpectAllSlotsEmpty();
}

// A copy of the library sits in the current directory. EnsureSimLibrary must not pick it up.
TEST_F(SimBinding, TheCurrentDirectoryIsNotSearched) {
  const std::string folder = TempFolder("tavrel-cwd-");
  const std::string planted = folder + "\\SimConnect.dll";
  ASSERT_TRUE(CopyFileA(StubPath().c_str(), planted.c_str(), FALSE));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

  const bool loaded = EnsureSimLibrary();
  // This is taken before UnloadSimLibrary, which would unmap the copy anyway and hide a wrong
  // load.
  const bool plantedLoaded = Loaded(planted);

  SetCurrentDirectoryA(previous);
  // Unloading comes before DeleteFileA because a mapped DLL cannot be deleted. RemoveDirectoryA in
  // turn needs the folder empty.
  UnloadSimLibrary();
  DeleteFileA(planted.c_str());
  RemoveDirectoryA(folder.c_str());
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(plantedLoaded);
  ExpectAllSlotsEmpty();
}

// The simulator's installer puts the library side by side, under the assembly's manifest; the
// stand-in is installed the same way into this (Wine) system for the length of a test.
class SideBySideStandIn {
 public:
  // The version goes into both the folder name and the manifest identity. Only the DLL copy
  // decides Installed_; the directory and manifest writes are not checked.
  explicit SideBySideStandIn(const std::string& version) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
#ifdef _WIN64
    const std::string arch = "amd64";
#else
    const std::string arch = "x86";
#endif
    const std::string name = arch + "_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_" + version + "_none_5ea1ab1e";
    const std::string sxs = std::string(windows) + "\\winsxs";
    Manifests_ = sxs + "\\manifests";
    CreateDirectoryA(sxs.c_str(), nullptr);
    CreateDirectoryA(Manifests_.c_str(), nullptr);
    Folder_ = sxs + "\\" + name;
    Manifest_ = Manifests_ + "\\" + name + ".manifest";
    Dll_ = Folder_ + "\\SimConnect.dll";
    CreateDirectoryA(Folder_.c_str(), nullptr);
    Installed_ = CopyFileA(StubPath().c_str(), Dll_.c_str(), FALSE) != FALSE;
    // The temporary stream is closed at the end of the statement, so the manifest is complete
    // before any load looks for it.
    std::ofstream(Manifest_, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        << "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        << "<assemblyIdentity type=\"win32\" name=\"Microsoft.FlightSimulator.SimConnect\" version=\"" << version
        << "\" processorArchitecture=\"" << arch << "\" publicKeyToken=\"67c7c14424d61b5b\"/>\r\n"
        << "<file name=\"SimConnect.dll\"/>\r\n</assembly>\r\n";
  }
  // The destructor unloads first so the DLL can be deleted, then deletes the files before the
  // folder. The winsxs and manifests directories are left in place.
  ~SideBySideStandIn() {
    UnloadSimLibrary();
    DeleteFileA(Dll_.c_str());
    DeleteFileA(Manifest_.c_str());
    RemoveDirectoryA(Folder_.c_str());
  }
  // Copying is disabled so that two objects never remove the same files.
  SideBySideStandIn(const SideBySideStandIn&) = delete;
  SideBySideStandIn& operator=(const SideBySideStandIn&) = delete;
  bool Installed() const { return Installed_; }
  const std::string& Dll() const { return Dll_; }

 private:
  std::string Manifests_, Folder_, Manifest_, Dll_;
  bool Installed_ = false;
};

// The lookup uses the base name, so this reports whichever SimConnect.dll is mapped, or an empty
// string if none is.
std::string LoadedLibraryPath() {
  HMODULE module = GetModuleHandleA("SimConnect.dll");
  char path[MAX_PATH] = "";
  if (module != nullptr) GetModuleFileNameA(module, path, MAX_PATH);
  return path;
}

// The loader's path and the one built here may differ in letter case.
bool EqualIgnoringCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Only 10.0.61259.0 is installed. The report lists each place in the order it was tried.
TEST_F(SimBinding, TheSideBySideAssemblyIsFoundWithNothingBesideTheProgram) {
  SideBySideStandIn installed("10.0.61259.0");
  ASSERT_TRUE(installed.Installed());
  std::vector<std::string> report;
  ASSERT_TRUE(EnsureSimLibrary(&report));
  EXPECT_NE(LoadedSimFunctions(), nullptr);
  EXPECT_TRUE(EqualIgnoringCase(LoadedLibraryPath(), installed.Dll())) << LoadedLibraryPath();
  // Newest version first: the one not installed is passed over.
  EXPECT_EQ(report, (std::vector<std::string>{"SimConnect.dll, program folder and system folders: not found",
                                              "SimConnect.dll, side by side 10.0.62615.0: not installed",
                                              "SimConnect.dll, side by side 10.0.61259.0: loaded"}));
}

TEST_F(SimBinding, EachPlaceTriedSaysWhyItFailed) {
  std::vector<std::string> report;
  EXPECT_FALSE(EnsureSimLibrary(&report));
  // Nothing is installed, so each side-by-side version reports not installed. The list is built
  // from SimAssemblyVersions, whose order is then pinned separately.
  std::vector<std::string> expected = {"SimConnect.dll, program folder and system folders: not found"};
  for (const auto& version : SimAssemblyVersions())
    expected.push_back("SimConnect.dll, side by side " + version + ": not installed");
  EXPECT_EQ(report, expected);
  EXPECT_EQ(SimAssemblyVersions(),
            (std::vector<std::string>{"10.0.62615.0", "10.0.61259.0", "10.0.61242.0", "10.0.60905.0"}));

  std::string failure;
  EXPECT_FALSE(LoadSimLibrary(IncompleteStubPath().c_str(), &failure));
  // The failure text names the missing function.
  EXPECT_EQ(failure, "lacks SimConnect_TransmitClientEvent");

  // A library of the other architecture: the stand-in with its machine field changed.
  const std::string folder = TempFolder("tavrel-arch-");
  const std::string other = folder + "\\SimConnect.dll";
  {
    std::ifstream in(StubPath(), std::ios::binary);
    // A PE file stores the offset of its "PE\0\0" signature at 0x3C. The 16-bit machine field
    // follows the 4-byte signature, at pe + 4, and it is overwritten with the other build's
    // machine value.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0x200u);
    uint32_t pe = 0;
    std::memcpy(&pe, bytes.data() + 0x3C, sizeof pe);
#ifdef _WIN64
    const uint16_t machine = IMAGE_FILE_MACHINE_I386;
#else
    const uint16_t machine = IMAGE_FILE_MACHINE_AMD64;
#endif
    std::memcpy(bytes.data() + pe + 4, &machine, sizeof machine);
    std::ofstream(other, std::ios::binary) << bytes;
  }
  failure.clear();
  EXPECT_FALSE(LoadSimLibrary(other.c_str(), &failure));
  // rfind at position 0 returning 0 is a prefix test: the text must start with "wrong
  // architecture", whatever follows.
  EXPECT_EQ(failure.rfind("wrong architecture", 0), 0u) << failure;
  DeleteFileA(other.c_str());
  RemoveDirectoryA(folder.c_str());
  ExpectAllSlotsEmpty();
}

TEST_F(SimBinding, EnsureLoadsOnlyOnce) {
  // The stand-in is found through a user search folder, one of the places the program looks.
  const std::wstring folder = [] {
    std::string narrow = ProgramFolder() + "simstub";
    return std::wstring(narrow.begin(), narrow.end());
  }();
  // AddDllDirectory takes a wide path, which is why the folder is widened above.
  DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(folder.c_str());
  ASSERT_NE(cookie, nullptr);
  const bool first = EnsureSimLibrary();
  const SimFunctions* table = LoadedSimFunctions();
  RemoveDllDirectory(cookie);  // a second load could no longer find it
  // The directory is gone, so this second call can succeed only by reusing the existing binding.
  // The unchanged table pointer shows that nothing was reloaded.
  const bool second = EnsureSimLibrary();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(LoadedSimFunctions(), table);
  EXPECT_NE(table, nullptr);

  // One reference was taken, so one release unloads it (unless a session thread still runs).
  UnloadSimLibrary();
  // The unload is checked by polling, not at once.
  EXPECT_TRUE(WaitFor([] { return !Loaded(StubPath()); }));
}

// --- a whole session against the stand-in simulator ---

// The stand-in simulator, logging to `log` (removed first) and ending when `stopFile` appears.
class FakeSimProcess : public wintest::TestProcess {
 public:
  // Command runs before the base class starts the process, so the old log is deleted first. A
  // READY line from an earlier run cannot satisfy the wait.
  FakeSimProcess(const std::string& log, const std::string& stopFile, const std::string& extra)
      : TestProcess(Command(log, stopFile, extra)) {}

 private:
  static std::string Command(const std::string& log, const std::string& stopFile, const std::string& extra) {
    DeleteFileA(log.c_str());
    // The paths are quoted so they may contain spaces. `extra` is appended as is so that it can
    // carry several arguments, such as "--refuse GEAR_UP".
    return "\"" + FakeSimPath() + "\" --log \"" + log + "\" --stop-file \"" + stopFile + "\" " + extra;
  }
};

// What the dispatch callback saw.
std::vector<std::string> g_records;
// The callback receives only a null context, so results go to the global g_records.
void TAVREL_SIMAPI Collect(SIMCONNECT_RECV* data, uint32_t size, void* context) {
  std::ostringstream out;
  out << "kind=" << data->dwID << " size=" << size << " context=" << context;
  // The cast to SIMCONNECT_RECV_OPEN is made only when dwID says the record is an OPEN record.
  if (data->dwID == SIMCONNECT_RECV_ID_OPEN) {
    auto* open = reinterpret_cast<SIMCONNECT_RECV_OPEN*>(data);
    out << " app=" << open->szApplicationName << " " << open->dwApplicationVersionMajor << "."
        << open->dwApplicationBuildMajor;
  }
  g_records.push_back(out.str());
}

// A message-only window that counts the notifications the library posts to it.
class NotifiedWindow {
 public:
  // A message-only window (HWND_MESSAGE) of the predefined STATIC class needs no class
  // registration. It is never shown and only receives posted messages.
  NotifiedWindow() { Handle_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); }
  ~NotifiedWindow() { DestroyWindow(Handle_); }
  NotifiedWindow(const NotifiedWindow&) = delete;
  NotifiedWindow& operator=(const NotifiedWindow&) = delete;
  HWND Handle() const { return Handle_; }
  // Pumps the queue; true when the library posted its message.
  bool TakeNotification() {
    MSG msg;
    // Every queued message for the window is removed without dispatch. Several posts therefore
    // collapse into one true.
    bool seen = false;
    while (PeekMessageA(&msg, Handle_, 0, 0, PM_REMOVE)) seen |= msg.message == kSimConnectMessage;
    return seen;
  }

 private:
  HWND Handle_ = nullptr;
};

// With nothing serving the pipe, Open returns a negative result and leaves the handle null.
TEST_F(SimBinding, OpenFailsWithoutASimulator) {
  ASSERT_TRUE(LoadSimLibrary(StubPath().c_str()));
  SimHandleType handle = nullptr;
  EXPECT_LT(LoadedSimFunctions()->Open(&handle, "Tavrel", nullptr, kSimConnectMessage, nullptr, 0), 0);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(SimBinding, RoundTripWithTheStandInSimulator) {
  const std::string folder = TempFolder("tavrel-fakesim-");
  const std::string log = folder + "\\sim.log";
  const std::string stop = folder + "\\stop";
  // "--refuse GEAR_UP" makes the simulator answer that mapping with a failure.
  FakeSimProcess fakesim(log, stop, "--refuse GEAR_UP");
  ASSERT_TRUE(fakesim.Started());
  // Waiting for READY makes sure the pipe exists before Open. Without it, Open could fail as in
  // the previous test.
  ASSERT_TRUE(WaitFor([&] { return HasLine(log, "READY"); }));

  ASSERT_TRUE(LoadSimLibrary(StubPath().c_str()));
  const SimFunctions& sim = *LoadedSimFunctions();
  NotifiedWindow window;
  SimHandleType handle = nullptr;
  ASSERT_GE(sim.Open(&handle, "Tavrel", window.Handle(), kSimConnectMessage, nullptr, 0), 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(WaitFor([&] {
    return HasLine(log, "OPEN name=Tavrel window=" + std::to_string(reinterpret_cast<uintptr_t>(window.Handle())) +
                            " message=1026 event=0 config=0");
  }));

  g_records.clear();
  // The posted notification shows that a record is waiting, so the dispatch that follows finds the
  // OPEN record (kind 2) first.
  ASSERT_TRUE(WaitFor([&] { return window.TakeNotification(); }));
  sim.CallDispatch(handle, &Collect, nullptr);
  ASSERT_FALSE(g_records.empty());
  EXPECT_EQ(g_records[0], "kind=2 size=" + std::to_string(sizeof(SIMCONNECT_RECV_OPEN)) +
                              " context=0 app=Stand-in Simulator 10.61259");

  EXPECT_GE(sim.MapClientEventToSimEvent(handle, 0, "FLAPS_UP"), 0);
  // The refused mapping stores nothing, so id 1 can be mapped again on the next line.
  EXPECT_LT(sim.MapClientEventToSimEvent(handle, 1, "GEAR_UP"), 0);
  EXPECT_GE(sim.MapClientEventToSimEvent(handle, 1, "CABIN_NO_SMOKING_ALERT_"), 0);
  // The arguments are object 0, event 1, data 0, group 1 and flags 16, as the expected log line
  // records. Event 1 resolves to the cabin name mapped last.
  sim.TransmitClientEvent(handle, 0, 1, 0, 1, 16);
  sim.TransmitClientEvent(handle, 0, 0, 0, 1, 16);
  // Seven lines are expected: READY, OPEN, three mapping lines and two transmits.
  ASSERT_TRUE(WaitFor([&] { return ReadLines(log).size() >= 7; }));
  EXPECT_EQ(ReadLines(log), (std::vector<std::string>{
                                "READY",
                                "OPEN name=Tavrel window=" +
                                    std::to_string(reinterpret_cast<uintptr_t>(window.Handle())) +
                                    " message=1026 event=0 config=0",
                                "MAP 0 FLAPS_UP",
                                "REFUSE 1 GEAR_UP",
                                "MAP 1 CABIN_NO_SMOKING_ALERT_",
                                "TRANSMIT object=0 event=1 data=0 group=1 flags=16 name=CABIN_NO_SMOKING_ALERT_",
                                "TRANSMIT object=0 event=0 data=0 group=1 flags=16 name=FLAPS_UP",
                            }));

  // Told to quit, the simulator sends the quit record and goes.
  g_records.clear();
  // The simulator's watcher sees the stop file, sends the quit record, flushes, logs QUIT and
  // exits. The temporary stream closes at the end of this statement.
  std::ofstream(stop).put('\n');
  ASSERT_TRUE(WaitFor([&] { return fakesim.Exited(); }));
  EXPECT_TRUE(HasLine(log, "QUIT"));
  // The quit record may arrive after a notification was already taken, so each round drains
  // notifications and dispatches until something is collected.
  ASSERT_TRUE(WaitFor([&] {
    window.TakeNotification();
    sim.CallDispatch(handle, &Collect, nullptr);
    return !g_records.empty();
  }));
  EXPECT_EQ(g_records, std::vector<std::string>{"kind=3 size=12 context=0"});
  // The ended session's handle stays safe to use; sending just fails.
  EXPECT_LT(sim.TransmitClientEvent(handle, 0, 0, 0, 1, 16), 0);
  // The client never called Close, so the simulator logged no CLOSE line before exiting.
  EXPECT_FALSE(HasLine(log, "CLOSE"));
  DeleteFileA(log.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
