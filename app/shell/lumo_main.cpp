// The program's application object.
#include "lumo_app.h"

CLumoApp theApp;
