// Build configuration of the product's edition: web addresses and names. A build for another
// operator passes its own values as compile definitions.
#pragma once

#ifndef LUMO_URL_MAKER_HOME
#define LUMO_URL_MAKER_HOME "http://www.norvane.example/"
#endif
#ifndef LUMO_URL_MAKER_SERVICE
#define LUMO_URL_MAKER_SERVICE "http://support.norvane.example/"
#endif
#ifndef LUMO_URL_MERO
#define LUMO_URL_MERO "http://www.mero.example/"
#endif
#ifndef LUMO_URL_DORN
#define LUMO_URL_DORN "http://www.dorn.example/"
#endif
#ifndef LUMO_URL_SELVO
#define LUMO_URL_SELVO "http://www.selvo.example/"
#endif
#ifndef LUMO_URL_QUORINET
#define LUMO_URL_QUORINET "http://www.quorinet.example/"
#endif

// The company under whose registry key the profile lives, and the operator (the current user of
// this edition).
#define LUMO_COMPANY_KEY "Norvane"
#define LUMO_OPERATOR_NAME "MERO"

// The modem's USB hardware identifier, as it stands in its device-interface names.
#ifndef LUMO_MODEM_HARDWARE_ID
#define LUMO_MODEM_HARDWARE_ID "VID_F3A7&PID_5521"
#endif
