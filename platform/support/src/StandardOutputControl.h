// The end of the kit's writer of standard output (StandardOutput.h).
#pragma once

namespace StandardOutput {

// Writes what is buffered while the reader takes it, then ends the writer thread
// (interrupting a write the reader never takes). The next Write starts it again.
void Finish();

}  // namespace StandardOutput
