#pragma once
// A fault tests inject into the writers that replace a file through a temporary one (OutputFile,
// the settings store): the temporary file is written whole and flushed, then the step that would
// rename it onto the target fails instead, as an interrupted save does. Internal to the platform
// layer; production code never sets it. Defined with OutputFile.
namespace procession::detail {

// While `error` (an errno value) is not 0, every such write fails with it in place of the rename.
// 0 ends the fault. Safe to call from any thread.
void SetFileReplaceFault(int error);
int FileReplaceFault();

}  // namespace procession::detail
