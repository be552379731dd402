/*
 * Reads, checks and writes the first entry of the stored external-URL list, leaving any later
 * entries as they are. `save` writes only when `check` accepts the address. `storedList` turns a
 * stored value of another kind into an empty list, so that mismatch never reaches the callers.
 */
#include "core/utils/endpoint_setting.h"

#include "core/services/storage_keys.h"
#include "core/services/storage_service.h"

#include <QUrl>

namespace EndpointSetting {
namespace {

} // namespace

Check check(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return Check::empty;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is tested before validity, so an address that is both malformed and non-http
    // reports wrongScheme.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Check::wrongScheme;
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return Check::malformed;
    return Check::ok;
}

QStringList storedList(const StorageService& storage)
{
    try {
        return storage.getStringList(StorageKeys::name(StorageKeys::externalUrls)).value_or(QStringList());
    } catch (const StorageKindError&) {
        return {};
    }
}

QString stored(const StorageService& storage)
{
    const QStringList list = storedList(storage);
    return list.isEmpty() ? QString() : list.first();
}

Check save(StorageService& storage, const QString& address)
{
    const Check result = check(address);
    if (result != Check::ok)
        return result;
    QStringList list = storedList(storage);
    // An empty list gains a first entry; otherwise only index 0 is replaced.
    if (list.isEmpty())
        list.append(address.trimmed());
    else
        list[0] = address.trimmed();
    storage.setStringList(StorageKeys::name(StorageKeys::externalUrls), list);
    return result;
}

void clear(StorageService& storage)
{
    QStringList list = storedList(storage);
    // With at most one entry nothing else needs keeping, so the key is removed rather than storing
    // a list holding one empty string.
    if (list.size() <= 1) {
        storage.remove(StorageKeys::name(StorageKeys::externalUrls));
        return;
    }
    list[0].clear();
    storage.setStringList(StorageKeys::name(StorageKeys::externalUrls), list);
}

} // namespace EndpointSetting
