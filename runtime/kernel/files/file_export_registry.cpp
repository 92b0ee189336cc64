/*
 * Enters the file-system handlers in the kernel's export table, pairing each with its ordinal and
 * name. The calls are initialisers of namespace-scope variables, so they run during static
 * initialisation, from top to bottom within this file, and no function here has to be called. Code
 * in other files should not count on these entries while its own static objects are being built,
 * since the order between files is not fixed.
 */
#include "runtime/kernel/exports.h"
#include "runtime/kernel/files/file_exports.h"

namespace kernel {

// The variable gives the call a place to run at namespace scope. The header declares it extern, so
// other code can refer to it; in a static library, such a reference makes the linker keep this
// object file and its registrations.
bool kreg_NtCreateFile = RegisterExport(190, "NtCreateFile", kentry_NtCreateFile);
bool kreg_NtOpenFile = RegisterExport(202, "NtOpenFile", kentry_NtOpenFile);
bool kreg_NtReadFile = RegisterExport(219, "NtReadFile", kentry_NtReadFile);
bool kreg_NtWriteFile = RegisterExport(236, "NtWriteFile", kentry_NtWriteFile);
bool kreg_NtReadFileScatter = RegisterExport(220, "NtReadFileScatter", kentry_NtReadFileScatter);
bool kreg_NtWriteFileGather = RegisterExport(237, "NtWriteFileGather", kentry_NtWriteFileGather);
bool kreg_NtQueryInformationFile =
    RegisterExport(211, "NtQueryInformationFile", kentry_NtQueryInformationFile);
bool kreg_NtSetInformationFile =
    RegisterExport(226, "NtSetInformationFile", kentry_NtSetInformationFile);
bool kreg_NtQueryVolumeInformationFile =
    RegisterExport(218, "NtQueryVolumeInformationFile", kentry_NtQueryVolumeInformationFile);
bool kreg_NtQueryDirectoryFile =
    RegisterExport(207, "NtQueryDirectoryFile", kentry_NtQueryDirectoryFile);
bool kreg_NtQueryFullAttributesFile =
    RegisterExport(210, "NtQueryFullAttributesFile", kentry_NtQueryFullAttributesFile);
bool kreg_NtDeleteFile = RegisterExport(195, "NtDeleteFile", kentry_NtDeleteFile);
bool kreg_NtFlushBuffersFile = RegisterExport(198, "NtFlushBuffersFile", kentry_NtFlushBuffersFile);
bool kreg_NtFsControlFile = RegisterExport(200, "NtFsControlFile", kentry_NtFsControlFile);
bool kreg_NtDeviceIoControlFile =
    RegisterExport(196, "NtDeviceIoControlFile", kentry_NtDeviceIoControlFile);
bool kreg_IoCreateSymbolicLink =
    RegisterExport(67, "IoCreateSymbolicLink", kentry_IoCreateSymbolicLink);
bool kreg_IoDeleteSymbolicLink =
    RegisterExport(69, "IoDeleteSymbolicLink", kentry_IoDeleteSymbolicLink);
bool kreg_NtOpenSymbolicLinkObject =
    RegisterExport(203, "NtOpenSymbolicLinkObject", kentry_NtOpenSymbolicLinkObject);
bool kreg_NtQuerySymbolicLinkObject =
    RegisterExport(215, "NtQuerySymbolicLinkObject", kentry_NtQuerySymbolicLinkObject);

}  // namespace kernel
