// The module brings its images: they are compiled into the static
// user-interface library, whose resources the linker drops unless the
// module registers them when it is loaded. This test links no
// user-interface code, so only the module can provide them.
#include "IconResourcePaths.h"
#include "host/CHostSimulator.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

TEST(ModuleResources, EveryImageTheWindowsNameLoadsOnceTheModuleIsLoaded)
{
    for (const IconResource& r : kIconResources)
        ASSERT_FALSE(QFile::exists(r.path)) << r.path;

    CHostSimulator host(CHostDocument(2, 2, 3, 8));
    ASSERT_TRUE(host.load(SEMARO_MODULE_PATH)) << host.loadError();
    for (const IconResource& r : kIconResources)
        EXPECT_EQ(QImage(r.path).size(), QSize(r.width, r.height)) << r.path;
}
