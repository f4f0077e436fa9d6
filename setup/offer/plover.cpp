/*
 * plover - the page shown at the end of the product installation, offering the
 * internet accelerator Tavrix+. The framework starts the application object.
 */
#include "ploverapp.h"

CPloverApp theApp;
