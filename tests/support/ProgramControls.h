#pragma once

// The program's control classes and device families, registered as the program
// does at start, so that tests build layouts with the program's own table.
void RegisterProgramControls();
