// khost/pnp_bus.hpp - what the kernel host offers tests of a bus driver: the
// Plug and Play manager's side of child enumeration.
#pragma once

#include <khost/host.hpp>

#include <vector>

namespace khost {

// How often a driver asked (IoInvalidateDeviceRelations) for the bus relations
// of this physical device to be queried again.
int InvalidatedRelations(PDEVICE_OBJECT pdo);

// The Plug and Play manager's bus-relations query, sent to the top of the
// device stack of pdo. Returns the devices the answer listed and drops the
// references and the list as the manager does once it has taken note of them.
// status receives the request's status; an answer without a list is empty.
std::vector<PDEVICE_OBJECT> QueryBusRelations(KHost &host, PDEVICE_OBJECT pdo, NTSTATUS *status = nullptr);

// Object references (ObReferenceObject) a device object holds at present.
int DeviceReferences(PDEVICE_OBJECT device);

}  // namespace khost
