// Built against the database layer alone, this file must not compile: the
// wizard's flow sits above the database layer, which cannot see it.
#include "app/Wizard.h"
