// The runner's program file (running/runner/), built into the judge, so
// that the judge is one file wherever it is installed and the runner is
// never found by a path that a run could learn.
#pragma once

// A new descriptor of the runner's program file, read from its start and
// closed on exec; -1 when it cannot be made. The file is a sealed copy in
// memory, made once.
int runner_image_open();
