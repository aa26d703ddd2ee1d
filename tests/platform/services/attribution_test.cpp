/*
 * Checks that the offline attribution service logs its start with only the last four characters of
 * the token, that the build's own token has the accepted form, and that the agent component
 * reports to whichever service is current.
 */
#include "platform/services/attribution.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"

namespace procession {
namespace {

// The start is the offline layer's own detail, on the debug level: a run's log shows it only when asked.
TEST(OfflineAttribution, RecordsItsStartWithTheTokenMaskedAndRefusesAMalformedToken) {
  auto offline = MakeOfflineAttribution();
  Log::SetMinimumLevel(LogLevel::Debug);
  LogCapture log;
  offline->Start(AttributionConfig("abcdefgh1234", AttributionEnvironment::Production, true));
  // This token also has twelve characters, so it is the capitals and the hyphen that get it
  // refused, not its length.
  offline->Start(AttributionConfig("NOTATOKEN-99", AttributionEnvironment::Sandbox, true));
  ASSERT_EQ(log.Lines().size(), 2u);
  Log::SetMinimumLevel(LogLevel::Info);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Debug);
  EXPECT_NE(log.Lines()[0].text.find("****1234, production"), std::string::npos) << log.Lines()[0].text;
  EXPECT_EQ(log.Lines()[1].level, LogLevel::Error);
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.text.find("abcdefgh1234"), std::string::npos);
    EXPECT_EQ(line.text.find("NOTATOKEN-99"), std::string::npos);
  }
}

TEST(Attribution, TheBuildTokenHasTheFormTheServiceExpects) {
  const std::string token = AttributionAppToken();
  ASSERT_EQ(token.size(), 12u);
  for (char c : token) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << token;
}

TEST(AttributionAgent, TellsTheCurrentServiceWhenItComesAndGoes) {
  auto recording = std::make_shared<RecordingAttribution>();
  // The replaced service is handed back here and reinstalled at the end of the test.
  auto previous = SetAttribution(recording);
  {
    // The engine lives in a block of its own, so it is gone before the calls are compared and the
    // previous service returns.
    Engine engine;
    SceneObject& o = engine.CreateObject("Attribution");
    o.AddComponent<AttributionAgent>();
    engine.Destroy(o);
    engine.Step();
  }
  EXPECT_EQ(*recording->calls, (std::vector<std::string>{"attribution.AgentAttached", "attribution.AgentDetached"}));
  SetAttribution(previous);
}

}  // namespace
}  // namespace procession
