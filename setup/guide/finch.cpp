/*
 * finch - the install-guide menu of the installation medium. The framework starts the
 * application object; one copy runs at a time.
 */
#include "finchapp.h"

CFinchApp theApp;
