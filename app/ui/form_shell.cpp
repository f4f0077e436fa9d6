/*
 * Holds the single installed shell pointer, which is never deleted here.
 */
#include "form_shell.h"

namespace {
IFormShell *g_pShell = nullptr;
}  // namespace

void SetFormShell(IFormShell *pShell) { g_pShell = pShell; }

IFormShell *FormShell() { return g_pShell; }
