#include "ProgramControls.h"

#include "app/Families.h"
#include "ui/ControlRegistry.h"
#include "uikit/CControlFactory.h"

void RegisterProgramControls() {
    RegisterFamilies();
    RegisterControlClasses(CControlFactory::GetInstance());
}
