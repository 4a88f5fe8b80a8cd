// The document is written out as the page would send it; each payload names one of its objects, at
// a low segment count: the code paths are those of any view, the work is small.
#include "warm_up.hpp"

#include <string_view>

namespace quvo::maniquvo_cli {
namespace {

constexpr std::string_view document = R"({"objects":[
{"vid":"box","type":"cube","visible":false,"size":{"x":8,"y":8,"z":8}},
{"vid":"cone","type":"cone","visible":false,"size":{"diameter":10,"height":12}},
{"vid":"join","type":"union","visible":false,"baseObjects":["cone","box"]},
{"vid":"long","type":"stretch","baseObjects":["join"],"scale":{"x":150,"y":100,"z":80}},
{"vid":"flip","type":"mirror","move":{"x":20},"baseObjects":["join"],"mirror":{"axis":"x","offset":0}},
{"vid":"ball","type":"sphere","visible":false,"size":{"diameter":16}},
{"vid":"ring","type":"torus","visible":false,"size":{"majorDiameter":16,"tubeDiameter":4}},
{"vid":"cut","type":"subtract","move":{"x":40},"baseObjects":["ball"],"subtractObjects":["ring"]},
{"vid":"both","type":"intersect","move":{"x":60},"baseObjects":["ball"],"intersectObjects":["ring"]},
{"vid":"hole","type":"cylinder","visible":false,"size":{"diameter":3,"height":6},"move":{"x":3,"y":3,"z":-1}},
{"vid":"holes","type":"rectangularGrid","visible":false,"baseObjects":["hole"],"grid":{"rows":3,"columns":3,"x":6,"y":6}},
{"vid":"slab","type":"cube","visible":false,"size":{"x":20,"y":20,"z":4}},
{"vid":"sieve","type":"subtract","move":{"y":40},"baseObjects":["slab"],"subtractObjects":["holes"]},
{"vid":"peg","type":"cylinder","visible":false,"size":{"diameter":4,"height":3,"tapering":1,"segments":6}},
{"vid":"comb","type":"hexagonalGrid","move":{"x":40,"y":40},"baseObjects":["peg"],"grid":{"rows":3,"columns":3,"x":6,"y":2}},
{"vid":"outline","type":"rectangle","visible":false,"size":{"x":20,"y":25,"corners":4}},
{"vid":"dot","type":"circle","visible":false,"move":{"x":5,"y":5},"size":{"diameter":4}},
{"vid":"wedge","type":"triangle2d","visible":false,"size":{"x":6,"y":4,"width":5}},
{"vid":"plate","type":"plate","move":{"y":80},"outershell":"outline","innercuts":[{"vid":"dot","depth":0}],"size":{"z":3}},
{"vid":"turned","type":"lathe","move":{"x":40,"y":80},"outcut":["wedge"],"innercuts":[],"size":{"segments":0}},
{"vid":"loft","type":"loft","move":{"x":80,"y":80},"bottom":["dot"],"top":["outline"],"size":{"height":10,"x":0,"y":0,"rotate":0,"wall":1}},
{"vid":"twist","type":"extrudetwist","move":{"x":120,"y":80},"baseObjects":["dot"],"size":{"height":8,"twist":90,"slices":10}}
],"attachments":[]})";

constexpr std::string_view built_objects[] = {"long", "flip", "cut", "both", "sieve", "comb",
                                              "plate", "turned", "loft", "twist"};

// The document as a JSON string, without its line breaks: it holds no other control characters, so
// quotes and backslashes are all there is to escape.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c != '\n') out += c;
  }
  return out + '"';
}

}  // namespace

std::vector<std::string> warm_up_payloads() {
  const std::string document_text = quoted(document);
  std::vector<std::string> payloads;
  for (std::string_view vid : built_objects) {
    payloads.push_back("{\"jsonStr\":" + document_text + ",\"vid\":\"" + std::string(vid) +
                       "\",\"segments\":32,\"wantColors\":true}");
  }
  return payloads;
}

}  // namespace quvo::maniquvo_cli
