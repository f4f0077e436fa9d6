// modemsim: access to the device model from handlers and settings, state files, and the
// setting macros for the model's fields.
#pragma once

#include <string>

#include "device_model.h"
#include "modem.h"
#include "proto_requests.h"

// The device model of the simulated modem.
DeviceModel& Device(ModemState& state);

// "%20"-style escapes of a setting value (so that texts can hold blanks): decoded and encoded.
bool DecodeValue(const std::string& in, std::string& out);
std::string EncodeValue(const std::string& in);

// Applies a state file: one "NAME VALUE" a line (value to the end of the line, no escapes
// needed), '#' comments and blank lines ignored. Returns false with the first bad line in error.
bool LoadStateFile(ModemState& state, const std::string& path, std::string& error);

// An answer of code with the length that the program reads, zero-filled.
Bytes SimAnswer(uint16_t code);

// Registers a text field of the device model ("%20"-style escapes in the value).
#define MODEMSIM_DEVICE_TEXT_SETTING(name, field)                                                      \
    static const SettingRegistration MODEMSIM_CONCAT(modemsimDeviceText_, __LINE__)(                 \
        (name),                                                                                        \
        [](ModemState& s, const std::string& v) {                                                      \
            std::string d;                                                                             \
            if (!DecodeValue(v, d)) return false;                                                      \
            Device(s).field = d.c_str();                                                               \
            return true;                                                                               \
        },                                                                                             \
        [](const ModemState& s) { return EncodeValue(Device(const_cast<ModemState&>(s)).field); })

// Registers an integer field of the device model.
#define MODEMSIM_DEVICE_INT_SETTING(name, field)                                                       \
    static const SettingRegistration MODEMSIM_CONCAT(modemsimDeviceInt_, __LINE__)(                  \
        (name),                                                                                        \
        [](ModemState& s, const std::string& v) { return ParseIntSetting(v, Device(s).field); },       \
        [](const ModemState& s) {                                                                      \
            return std::to_string(static_cast<long long>(Device(const_cast<ModemState&>(s)).field));  \
        })
