#include "tests/support/StoreFixtureServer.h"

std::unique_ptr<StoreFixtureServer> makeStoreFixtureServer(const QString &)
{
    return nullptr;
}
