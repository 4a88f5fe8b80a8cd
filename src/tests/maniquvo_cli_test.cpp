// The page's two geometry tool commands end to end: the program finds the built maniquvo-cli below
// its resource directory (the build tree, where the tool and its engine files are laid out), and the
// answers and failures the page receives are the tool's own; the resident engine's warm-up builds
// all build.
#include "program_fixture.hpp"
#include "warm_up.hpp"

namespace quvo::maniquvo {
namespace {

class BuiltTool : public quvo::testing::ProgramTest {
 protected:
  void SetUp() override {
    host.resources = std::filesystem::path(QUVO_TOOL_BASE_DIR);
    ProgramTest::SetUp();
  }
};

TEST_F(BuiltTool, ProbeAndBuildAnswerThroughTheRunner) {
  const auto probe = ravik::json::parse(call("maniquvo_probe").value().get<std::string>());
  EXPECT_EQ(probe["ok"], true);

  const ravik::json document = {{"objects", {{{"vid", "c"}, {"type", "cube"}, {"size", 4}}}}};
  const ravik::json payload = {{"jsonStr", document.dump()}, {"vid", "c"}, {"segments", 96}, {"wantColors", false}};
  const auto built = ravik::json::parse(
      call("maniquvo_run", {{"op", "build"}, {"payloadJson", payload.dump()}}).value().get<std::string>());
  EXPECT_EQ(built["empty"], false);
  EXPECT_EQ(built["numTri"], 12);
  EXPECT_EQ(built["numProp"], 3);
  // 8 vertices of 3 floats, 12 triangles of 3 indices, 4 bytes each, in padded base64.
  EXPECT_EQ(built["vp"].get<std::string>().size(), 4 * ((8 * 3 * 4 + 2) / 3));
  EXPECT_EQ(built["tv"].get<std::string>().size(), 4 * ((12 * 3 * 4 + 2) / 3));
}

TEST_F(BuiltTool, TheToolsFailureLineIsTheRejection) {
  EXPECT_EQ(text(call("maniquvo_run", {{"op", "cross_section"}, {"payloadJson", "[]"}})),
            "error: maniquvo-cli: Eingabe ist kein JSON-Objekt");
}

// The resident engine drops the answers of its warm-up builds, so a builder that stopped accepting
// one of them would quietly leave its code cold.
TEST_F(BuiltTool, EveryWarmUpBuildMakesASolid) {
  for (const std::string& payload : maniquvo_cli::warm_up_payloads()) {
    SCOPED_TRACE(ravik::json::parse(payload)["vid"].get<std::string>());
    const auto built = ravik::json::parse(
        call("maniquvo_run", {{"op", "build"}, {"payloadJson", payload}}).value().get<std::string>());
    EXPECT_EQ(built["empty"], false);
    EXPECT_GT(built["numTri"].get<int>(), 0);
    EXPECT_FALSE(built.contains("failure"));
  }
}

}  // namespace
}  // namespace quvo::maniquvo
