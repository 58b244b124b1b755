/*
 * Sets up and tears down the crash-report library's process-wide state: trace flags from the
 * command line, the type registry, the optional log file, the thunk area with its window class,
 * and a profiler when any trace flag is set. The constructor builds these in order, and the
 * destructor undoes them roughly in reverse. Before freeing each part, the destructor reports
 * leftover memory, thunks and registry statistics to the debug output. The log is handed to the
 * trace sink only once it is open, and is withdrawn from it before it is deleted.
 */
#include "crashreport/base/TmyApplication.h"

#include "crashreport/base/CommandLine.h"
#include "crashreport/base/ThunkArea.h"
#include "crashreport/base/TmyComponent.h"
#include "crashreport/base/TmyBinaryTree.h"
#include "crashreport/base/TmyFile.h"
#include "crashreport/base/TmyProfiler.h"
#include "crashreport/base/TmyTimeCounter.h"
#include "crashreport/base/TraceSink.h"
#include "crashreport/base/TypeRegistry.h"
#include "crashreport/sys/DebugOutput.h"
#include "crashreport/sys/MemoryMap.h"
#include "crashreport/sys/ProcessPaths.h"
#include "crashreport/text/TmyStringList.h"
#include "platform/sys/DebugOutput.h"
#include "platform/win/CursorApi.h"
#include "platform/win/Styles.h"
#include "platform/win/SysColors.h"
#include "platform/win/WindowApi.h"

#include <cerrno>
#include <string>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace errvane {

// The global flags are set first, so that the copy on the next line and every later Trace see
// them.
TmyApplication::TmyApplication(const char* commandLine) {
    SetGlobalTraceFlags(CommandLine::TraceFlags(commandLine));
    SetTraceFlags(GlobalTraceFlags());
    // The registry must exist and be attached before any type registers, including the
    // application's own type just below.
    registry_ = new TmyBinaryTree();
    TypeRegistry::Attach(registry_);
    RegisterType(kTypeApplication);
    {
        // Every class registers here, at load: inside the fault handler the registry is only read.
        TmyStringList lines(1, 1);
        TmyTimeCounter counter;
    }
    if ((TraceFlags() & kTraceLog) != 0) OpenLog();
    // The thunk area is created before the window class, because class registration depends on the
    // area being valid.
    thunks_ = new ThunkArea();
    RegisterComponentClass();
    if (TraceFlags() != 0) profiler_ = new TmyProfiler();
}

TmyApplication::~TmyApplication() {
    delete profiler_;
    profiler_ = nullptr;
    if ((TraceFlags() & kTraceLog) != 0) ReportRemainingMemory();
    UnregisterComponentClass();
    ReleaseUndeletedThunks();
    // Read before the area is deleted, since the index is printed further down.
    const std::int32_t maxThunk = thunks_->MaxIndex();
    delete thunks_;
    thunks_ = nullptr;
    TmyBinaryTree* registry = TypeRegistry::Detach();
    if (TraceFlags() != 0 && registry != nullptr) {
        char line[128];
        std::snprintf(line, sizeof line, "Type IDs count: %zu [empty %zu, depth=%zu]\r\n", registry->Count(),
                      registry->InnerNodes(), registry->Depth());
        DebugOutput::Write(line);
    }
    if (TraceFlags() != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Max. thunk index: %d / %d\r\n", maxThunk,
                      static_cast<int>(ThunkArea::kSlots));
        DebugOutput::Write(line);
    }
    delete registry;
    // The sink drops its pointer before the file is deleted, so no later trace can write to a
    // freed file.
    TraceSink::SetLogFile(nullptr);
    delete log_;
}

void TmyApplication::RegisterComponentClass() {
    plat::win::WindowClass cls;
    cls.name = kComponentClass;
    cls.proc = &ThunkArea::Entry;
    cls.cursor = plat::win::LoadCursor(plat::win::IDC_ARROW);
    cls.background = plat::win::COLOR_WINDOW + 1;
    // The class counts as registered only if the thunk area is usable and registration succeeded;
    // otherwise UnregisterComponentClass does nothing.
    classRegistered_ = thunks_->IsValid() && plat::win::RegisterClass(cls);
}

void TmyApplication::UnregisterComponentClass() {
    if (!classRegistered_) return;
    classRegistered_ = false;
    // The window system keeps no error code: a class that is gone already is the one failure.
    if (!plat::win::UnregisterClass(kComponentClass)) Trace(0, "Class failed to unregister, err=%d\r\n", ENOENT);
}

void TmyApplication::ReleaseUndeletedThunks() {
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(ThunkArea::kSlots); ++slot) {
        TmyComponent* component = thunks_->Component(slot);
        if (component == nullptr) continue;
        Trace(0, "Undeleted thunk control: %p [%d]", static_cast<void*>(component), slot);
        // Its window, if any, outlives this library's code: it falls back to the default handling.
        const plat::win::Hwnd window = component->Window();
        // Only a window still using this slot's thunk procedure is switched back; a window whose
        // procedure was replaced since is left alone.
        if (window != 0 && plat::win::GetWindowLongPtr(window, plat::win::GWLP_WNDPROC) ==
                               reinterpret_cast<plat::win::LParam>(thunks_->Procedure(slot))) {
            plat::win::SetWindowLongPtr(window, plat::win::GWLP_WNDPROC,
                                        reinterpret_cast<plat::win::LParam>(&plat::win::DefWindowProc));
        }
        thunks_->Release(slot, component);
    }
}

bool TmyApplication::LogOpen() const { return log_ != nullptr && log_->IsOpen(); }

TmyString TmyApplication::LogPath() {
    char documents[4096];
    ProcessPaths::DocumentsFolder(documents, sizeof documents);
    return TmyString(documents) + "/Talvenor/" + CommandLine::Argument(0).FileNamePart().WithoutExtension() + ".log";
}

bool TmyApplication::CreateFolders(const char* path) {
    const TmyString whole(path);
    // Starting at 1 skips the leading slash, so "/a/b" makes "/a" and then "/a/b". Failures, such
    // as a folder that already exists, are ignored, and the final stat decides the result.
    for (std::size_t i = 1; i <= whole.Length(); ++i) {
        if (i == whole.Length() || whole[i] == '/') mkdir(whole.Sub(0, i).Text(), 0755);
    }
    struct stat info{};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void TmyApplication::OpenLog() {
    const TmyString path = LogPath();
    const int slash = path.Find("/Talvenor/");
    // The prefix ends after the slash and the nine-character folder segment, so only the folders
    // are created and the log's file name is left out.
    if (slash < 0 || !CreateFolders(path.Sub(0, static_cast<std::size_t>(slash) + 9).Text())) {
        Trace(0, "File not opened, err=%d", errno);
        return;
    }
    // Started afresh only in a plain file (the save rule of the program's own logs): what else
    // stands at the name is neither opened nor waited on, and the reason goes to the debug output.
    std::string why;
    if (!plat::sys::StartLogFile(path.Text(), &why)) {
        DebugOutput::Write((why + "\r\n").c_str());
        return;
    }
    // Appends to the file that StartLogFile prepared; if it fails to open, it is discarded, so
    // LogOpen stays false and the sink never sees it.
    log_ = new TmyFile(path.Text(), O_WRONLY | O_APPEND);
    if (log_->IsOpen()) {
        TraceSink::SetLogFile(log_);
    } else {
        delete log_;
        log_ = nullptr;
    }
}

void TmyApplication::ReportRemainingMemory() const {
    // Private writable memory that is still mapped: what the process allocated and kept.
    MemoryMap map;
    if (!map.Load()) return;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < map.Count(); ++i) {
        const MemoryRegion& region = map.At(i);
        const std::uint32_t wanted = MemoryRegion::kRead | MemoryRegion::kWrite | MemoryRegion::kPrivate;
        // Only anonymous regions (inode 0) that are readable, writable and private are counted;
        // file-backed mappings are skipped.
        if ((region.access & wanted) != wanted || region.inode != 0) continue;
        const char* protection = (region.access & MemoryRegion::kExecute) != 0 ? ",EXEC_RW" : ",RW";
        char line[256];
        std::snprintf(line, sizeof line, "Allocated remains: %016llx-%016llX%s,COMMIT,PRIVATE [%016llx,%llukB%s]\r\n",
                      static_cast<unsigned long long>(region.start), static_cast<unsigned long long>(region.end),
                      protection, static_cast<unsigned long long>(region.start),
                      static_cast<unsigned long long>((region.end - region.start) / 1024), protection);
        DebugOutput::Write(line);
        total += region.end - region.start;
    }
    if (total != 0) {
        char line[64];
        // For example, 3,145,728 bytes left over prints as 3.000MB.
        std::snprintf(line, sizeof line, "TotalSize: %.3fMB\r\n\r\n", static_cast<double>(total) / (1024.0 * 1024.0));
        DebugOutput::Write(line);
    }
}

}  // namespace errvane
