#include "dialogs/SkinChange.h"

SkinChangeObserver& SkinChangeSubject() {
    // Never destroyed: receivers may leave after static destruction has begun.
    static auto* subject = new SkinChangeObserver;
    return *subject;
}
