// config/iris.properties: "key=value" lines where the shader pack and the
// switch live; the chosen pack's name must stay one value on one line.

#include "packs/iris_properties.hpp"

#include <cstdint>

#include "packs/options_file.hpp"
#include "support/check.hpp"
#include "support/scratch.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  using namespace quarn;
  auto text = fuzz::as_text(data, size);
  auto path = fuzz::scratch_file("config/iris.properties", text);
  auto list = read_properties_file(path);
  auto to_change = read_properties_to_change(path);
  if (to_change) {
    FUZZ_CHECK(*to_change == list);
    FUZZ_CHECK(parse_option_lines(option_lines_text(list, '='), '=') == list);
  }
  // The input's first line as a pack name: accepted, it comes back as the
  // file's pack and adds no line.
  std::string name(text.substr(0, text.find('\n')));
  if (check_shader_pack_name(name)) {
    OptionList chosen = list;
    choose_shader_pack(chosen, name);
    auto back = parse_option_lines(option_lines_text(chosen, '='), '=');
    const std::string* pack = find_option(back, "shaderPack");
    FUZZ_CHECK(pack && *pack == name);
    FUZZ_CHECK(back.size() <= list.size() + 2);
  }
  return 0;
}
