#include "host_sim/drive/replay_page.h"

#include <map>
#include <stdexcept>
#include <string>

#include "host_sim/drive/replay_files.h"

namespace hostsim::drive {

namespace {

// Text with the characters HTML reserves escaped.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// JSON that can stand inside a script element: '<' only ever occurs inside
// its strings, where \u003c means the same, so no "</script>" can end it.
std::string ScriptSafeJson(const nlohmann::ordered_json& data) {
  const std::string json = data.dump();
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

// The template with each `{{name}}` replaced by its text, in one pass, so
// that no inserted text is searched for marks.
std::string Filled(const std::string& page, const std::map<std::string, std::string>& texts) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = page.find("{{"); at != std::string::npos; at = page.find("{{", from)) {
    const std::size_t end = page.find("}}", at);
    if (end == std::string::npos) break;
    const auto text = texts.find(page.substr(at + 2, end - at - 2));
    if (text == texts.end())
      throw std::logic_error("replay template: unknown mark at " + std::to_string(at));
    out.append(page, from, at - from);
    out += text->second;
    from = end + 2;
  }
  out.append(page, from, std::string::npos);
  return out;
}

}  // namespace

void WriteReplayPage(std::ostream& out, const DriveFacts& facts, const Scenario& scenario,
                     const std::vector<TraceRow>& rows) {
  const std::string page =
      Filled(kReplayTemplate, {{"title", HtmlText(facts.title)},
                               {"style", kReplayStyle},
                               {"script", kReplayScript},
                               {"data", ScriptSafeJson(ReplayData(facts, scenario, rows))}});
  out << page;
}

}  // namespace hostsim::drive
