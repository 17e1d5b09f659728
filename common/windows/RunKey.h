#pragma once

#include <string>

// The current user's "Run" key (HKCU\Software\Microsoft\Windows\CurrentVersion\Run): each value is
// a command that Windows runs when the user logs in. No Qt here.

/** Adds or replaces the value `name`; an error text, or empty. */
std::string writeRunKeyEntry(const std::wstring &name, const std::wstring &commandLine);
/** Removes the value `name`; an absent value is no error. An error text, or empty. */
std::string removeRunKeyEntry(const std::wstring &name);
/** The command of the value `name`, or empty when there is none. */
std::wstring readRunKeyEntry(const std::wstring &name);
