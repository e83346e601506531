// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/StoreFixtureServer.h"

std::unique_ptr<StoreFixtureServer> makeStoreFixtureServer(const QString &)
{
    // Builds without libpq link this, so StoreFixture aborts a server fixture.
    return nullptr;
}
