// The engine as created, and what Init sets up for each role.
#include "tests/engine/EngineFixture.h"

#include "tests/support/ProcessEvents.h"

using namespace engine;
using namespace enginetest;

namespace {

// Nothing calls Init here, so these are the values an engine holds before it has a role, a manager
// or an auction.
TEST(EngineInitTest, ConstructorValues)
{
    TOmhoogDraaiEngine engine;
    EXPECT_EQ(engine.DenderTijd(), 50);
    EXPECT_EQ(engine.DrukStatus(), dsReleased);
    EXPECT_EQ(engine.AfnameAantal(), 0);
    EXPECT_EQ(engine.DrukToets(), 0);
    EXPECT_EQ(engine.BadQualityTime(), 500);
    EXPECT_TRUE(engine.UseFourchetteDesPrix);
    EXPECT_FALSE(engine.BadDrukStatus());
    EXPECT_TRUE(engine.HookEnabled());
    EXPECT_FALSE(engine.BuyerBlocked());
    EXPECT_FALSE(engine.DownwardStartSeen());
    EXPECT_FALSE(engine.Compensation().Valid());
    EXPECT_EQ(engine.AuctionParameters().Mode, 0);
    // The buyer list starts with one entry, the hall, at index 0: code that counts buyers or walks
    // the list on a new engine meets it first.
    ASSERT_EQ(engine.KoperLijst().Count(), 1);
    EXPECT_EQ(engine.KoperLijst().GetKoper(0)->KoperID, "ZAALKOPERS");
    EXPECT_TRUE(engine.KoperLijst().GetKoper(0)->IsZaal);
}

TEST(EngineInitTest, EachRoleDefinesTheGroupAndOnlyTheRemoteBuyerTakesTheKey)
{
    const std::vector<std::pair<TEngineRole, uint16_t>> cases = {
        {TEngineRole::erRemoteBuyer, 32}, {TEngineRole::erClock, 0}, {TEngineRole::erGateway, 0}};
    for (const auto& [role, key] : cases) {
        // Registry and manager are new for each role, so the group found at the end comes from
        // this pass. The manager gets a bare pointer to the registry, which is therefore declared
        // first and destroyed last.
        auto registry = platform::RegistryStore::InMemory();
        auto manager = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
        TOmhoogDraaiEngine engine;
        engine.Init(manager, role, "KVA");
        EXPECT_EQ(engine.Role(), role);
        EXPECT_EQ(engine.Auction(), "KVA");
        EXPECT_EQ(engine.KoperLijst().Auction, "KVA");
        EXPECT_EQ(engine.AuctionParameters().Auction, "KVA");
        EXPECT_EQ(engine.DrukToets(), key);
        EXPECT_NE(manager->MessageGroupByName("OmhoogDraaiGroup"), nullptr);
    }
}

// The engine may go while its manager stays: a message of the group then reaches nothing.
TEST_F(EngineFixture, AMessageAfterTheEngineIsGoneReachesNothing)
{
    // The manager lives on in the fixture, and Receive still asserts that it finds the group by
    // name. A handler left bound to the engine would now run on a destroyed object.
    engine.reset();
    Receive("ODL;2201GE01;KVA;12;data;");
    EXPECT_TRUE(errors.empty());
}

} // namespace
