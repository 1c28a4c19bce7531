// The broker password in the system keychain (qtkeychain): stored only when the user asks
// to remember it, under the broker address and user name.
#pragma once
#include <functional>
#include <string>

using KeychainDone = std::function<void(bool ok, const std::string& password,
                                        const std::string& error)>;
// Asynchronous: `done` runs on the user-interface thread once the keychain has answered.
void ReadBrokerPassword(const std::string& url, const std::string& user, KeychainDone done);
void WriteBrokerPassword(const std::string& url, const std::string& user,
                         const std::string& password, KeychainDone done);
void DeleteBrokerPassword(const std::string& url, const std::string& user);
