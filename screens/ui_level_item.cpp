#include "screens/ui_level_item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dance/personal_bests.h"
#include "platform/io/localisation.h"
#include "screens/ui_game.h"
#include "util/text_utils.h"

namespace procession {

namespace detail {

namespace {
// At least two digits, zero-padded after the sign.
std::string TwoDigits(double value) {
  const double clamped = std::clamp(value, -2147483647.0, 2147483647.0);
  const long long n = static_cast<long long>(clamped);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, n < 0 ? "-%02lld" : "%02lld", n < 0 ? -n : n);
  return buffer;
}
}  // namespace

std::string FormatLevelLength(float seconds) {
  if (!std::isfinite(seconds)) return "--:--";
  // The whole minutes taken off at once: the same result as taking 60 off while at least 60 is
  // left, without a loop that never ends once a float is too large for 60 to change it.
  double d = seconds;
  double minutes = 0;
  if (d >= 60) {
    minutes = std::floor(d / 60);
    d -= minutes * 60;
    if (d >= 60) {  // rounding of the division
      d -= 60;
      minutes += 1;
    } else if (d < 0) {
      d += 60;
      minutes -= 1;
    }
  }
  return TwoDigits(std::floor(minutes)) + ":" + TwoDigits(std::floor(d));
}

int BeatsPerMinute(float beatTime) {
  if (!(beatTime > 0) || !std::isfinite(beatTime)) return 0;
  const double bpm = std::round(60.0 / beatTime);
  return bpm > 100000 ? 100000 : static_cast<int>(bpm);
}

}  // namespace detail

void UILevelItem::SetDanceData(std::shared_ptr<procession::DanceData> data) {
  danceData_ = std::move(data);
  if (!danceData_) return;
  if (textName) textName->SetText(TextUtils::Loc(danceData_->name));
  if (textTime) textTime->SetText(detail::FormatLevelLength(danceData_->timeRange.y - danceData_->timeRange.x));
  if (textTempo) {
    const std::string bpm = std::to_string(detail::BeatsPerMinute(danceData_->beatTime));
    const Localisation& loc = Localisation::Current();
    // The unit's text is in display order already; in a right-to-left line it stands left of the number.
    textTempo->SetText(loc.IsRightToLeft(loc.Language()) ? TextUtils::Loc("BPM") + " " + bpm
                                                         : bpm + " " + TextUtils::Loc("BPM"));
  }
  const std::optional<PersonalBests::Best> best =
      PersonalBests::Get(PersonalBests::LevelKey(*danceData_), CurrentJudging());
  if (textBestRank) textBestRank->SetText(best ? best->rank : "");
  if (textBestPercent) textBestPercent->SetText(best ? PersonalBests::PercentText(best->hundredths) : "");
}

void UILevelItem::SetIsLock(bool locked) {
  if (locked == isLock_) return;
  isLock_ = locked;
  if (nextImage) nextImage->Owner().SetActive(!locked);
  if (lockImage) lockImage->Owner().SetActive(locked);
  if (backgroundImage) backgroundImage->SetColor(locked ? kLockedTint : kUnlockedTint);
}

void UILevelItem::OnDown() {
  if (isLock_ || !danceData_) return;  // an entry without a level starts nothing
  if (UIGame* game = UIGame::instance.Get()) game->OnStartLevel(danceData_);
}

}  // namespace procession
