#pragma once

#include <QString>
#include <QStringList>

class StorageService;

// The endpoint base of the studio dispatch: the first entry of "global_external_urls".
namespace EndpointSetting {

enum class Check {
    ok,
    empty,
    wrongScheme, // not an http or https address
    malformed,   // no host, or a query or fragment that would swallow the "/prompt" appended to it
};

// Checks an address as the user typed it; surrounding blanks do not count.
Check check(const QString& address);

// The stored list; a value of another kind counts as absent.
QStringList storedList(const StorageService& storage);
// The first stored entry as stored, empty when there is none.
QString stored(const StorageService& storage);

// Stores the trimmed address as the first entry and keeps the later ones; writes only when ok.
Check save(StorageService& storage, const QString& address);
// Empties the first entry and keeps the later ones; the key goes when nothing else is left.
void clear(StorageService& storage);

} // namespace EndpointSetting
