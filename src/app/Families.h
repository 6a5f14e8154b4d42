#pragma once

// Registers every device family the program carries.
void RegisterFamilies();
