#pragma once
// The six yes/no switches the server sets remotely. Each is kept with the time its value
// was decided; a value replaces the held one only when it was decided later.
#include <nlohmann/json.hpp>
#include <optional>

#include "online/social/QRLNCacheEntry.h"

// Dates are seconds since 1970; absent means "no date", which never replaces a stamp.
using SwitchDate = std::optional<double>;

void SetHalvexLoginDisabled(bool value, SwitchDate date);
void SetHalvexAutoLoginDisabled(bool value, SwitchDate date);
void SetHalvexUIDisabled(bool value, SwitchDate date);
void SetHalvexLogoDisabled(bool value, SwitchDate date);
void SetSendUDID(bool value, SwitchDate date);
void SetSendMacAddress(bool value, SwitchDate date);

bool IsHalvexLoginDisabled();
bool IsHalvexAutoLoginDisabled();
bool IsHalvexUIDisabled();
bool IsHalvexLogoDisabled();
// True until the server says otherwise: the hashed hardware address may be sent.
bool IsSendMacAddressOn();

// The held entries (null when none), for the files that keep them.
const QRLNCacheEntry* GetSendUDIDEntry();
const QRLNCacheEntry* GetSendMacAddressEntry();

// Stores the switches of a successful switches reply (missing ones take their defaults).
void StoreServerSwitches(const nlohmann::json& reply);
// Drops every entry (the core's shut-down).
void ReleaseServerSwitches();
