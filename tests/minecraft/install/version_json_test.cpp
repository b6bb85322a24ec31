/*
 * Checks reading and writing of version documents. Text can be read straight through
 * read_version_json, which reports line and column, or first be parsed into a json::Value and
 * handed to version_json_from_value, which cannot. Both roads fill the same VersionJson, but they
 * differ on duplicate keys and overlong arrays. Writing goes through version_json_text for the
 * indented form or write_node for a writer of the caller's choice, and what is written must read
 * back equal by either road.
 */
#include "minecraft/install/version_json.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// A document with every part, in the vendor's order and with keys the model
// does not keep; and what it is written as.
const char* const kEveryPartSource = R"({
 "id":"fabric-loader-0.16.5-1.21.1","inheritsFrom":"1.21.1","mainClass":"net.fabricmc.Knot",
 "minecraftArguments":"--username ${auth_player_name}",
 "arguments":{"game":["--x",{"rules":[],"value":"y"},
   {"rules":[{"action":"allow","features":{"has_custom_resolution":true,"a":false}}],"value":["--w","${w}"]}],
   "jvm":[{"rules":[{"action":"disallow","os":{"name":"osx","arch":"x86","version":"^10"}}],"value":"-X"},"-cp"]},
 "assetIndex":{"id":"17","sha1":"abc","size":18446744073709551615,"totalSize":123,"url":"https://a/17.json"},
 "assets":"17",
 "downloads":{"client":{"sha1":"c1","size":5,"url":"https://c"},"server":{"url":"https://s"},"mappings":{"sha1":"m"}},
 "libraries":[{"name":"g:a:1"},
   {"name":"g:b:1","downloads":{},"extract":{"z":1,"exclude":["META-INF/"]}},
   {"name":"n:n:1","downloads":{"artifact":{"path":"n/n/1/n-1.jar","sha1":"s","size":9,"url":"https://l"},
     "classifiers":{"natives-linux":{"path":"p","url":"u"},"b":{"size":0}}},
    "natives":{"linux":"natives-linux","windows":"w"},"url":"https://maven/",
    "rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}],"sha1":"s2","size":77},
   {"name":"o:o:1","rules":[],"natives":{}}],
 "javaVersion":{"component":"java-runtime-delta","majorVersion":21},
 "type":"release",
 "logging":{"client":{"argument":"-Dlog4j.configurationFile=${path}",
   "file":{"id":"client-1.12.xml","sha1":"ls","size":888,"url":"https://log"},"type":"log4j2-xml"}}
})";

// Compared byte for byte, so key order and null handling are part of the contract. Struct members
// come in a fixed order and map entries sorted by key, as client, mappings, server. Absent members
// are mostly written as null, but a library leaves its own absent parts out, so g:a:1 has a name
// alone, while o:o:1 keeps its empty rules and natives. An absent url becomes an empty string. The
// assetIndex size is the largest 64-bit unsigned value and must come through without rounding.
const char* const kEveryPart = R"({
  "id": "fabric-loader-0.16.5-1.21.1",
  "inheritsFrom": "1.21.1",
  "mainClass": "net.fabricmc.Knot",
  "minecraftArguments": "--username ${auth_player_name}",
  "arguments": {
    "game": [
      "--x",
      {
        "rules": [],
        "value": "y"
      },
      {
        "rules": [
          {
            "action": "allow",
            "os": null,
            "features": {
              "a": false,
              "has_custom_resolution": true
            }
          }
        ],
        "value": [
          "--w",
          "${w}"
        ]
      }
    ],
    "jvm": [
      {
        "rules": [
          {
            "action": "disallow",
            "os": {
              "name": "osx",
              "arch": "x86",
              "version": "^10"
            },
            "features": null
          }
        ],
        "value": "-X"
      },
      "-cp"
    ]
  },
  "assetIndex": {
    "id": "17",
    "sha1": "abc",
    "size": 18446744073709551615,
    "totalSize": 123,
    "url": "https://a/17.json"
  },
  "assets": "17",
  "downloads": {
    "client": {
      "sha1": "c1",
      "size": 5,
      "url": "https://c"
    },
    "mappings": {
      "sha1": "m",
      "size": null,
      "url": ""
    },
    "server": {
      "sha1": null,
      "size": null,
      "url": "https://s"
    }
  },
  "libraries": [
    {
      "name": "g:a:1"
    },
    {
      "name": "g:b:1",
      "downloads": {
        "artifact": null,
        "classifiers": null
      },
      "extract": {
        "exclude": [
          "META-INF/"
        ],
        "z": 1
      }
    },
    {
      "name": "n:n:1",
      "downloads": {
        "artifact": {
          "path": "n/n/1/n-1.jar",
          "sha1": "s",
          "size": 9,
          "url": "https://l"
        },
        "classifiers": {
          "b": {
            "path": null,
            "sha1": null,
            "size": 0,
            "url": ""
          },
          "natives-linux": {
            "path": "p",
            "sha1": null,
            "size": null,
            "url": "u"
          }
        }
      },
      "url": "https://maven/",
      "rules": [
        {
          "action": "allow",
          "os": null,
          "features": null
        },
        {
          "action": "disallow",
          "os": {
            "name": "osx",
            "arch": null,
            "version": null
          },
          "features": null
        }
      ],
      "natives": {
        "linux": "natives-linux",
        "windows": "w"
      },
      "sha1": "s2",
      "size": 77
    },
    {
      "name": "o:o:1",
      "rules": [],
      "natives": {}
    }
  ],
  "javaVersion": {
    "component": "java-runtime-delta",
    "majorVersion": 21
  },
  "type": "release",
  "logging": {
    "client": {
      "argument": "-Dlog4j.configurationFile=${path}",
      "file": {
        "id": "client-1.12.xml",
        "sha1": "ls",
        "size": 888,
        "url": "https://log"
      }
    }
  }
})";

// Every part present and empty.
const char* const kEmptyParts = R"({
  "id": "a",
  "inheritsFrom": null,
  "mainClass": null,
  "minecraftArguments": null,
  "arguments": {
    "game": [],
    "jvm": []
  },
  "assetIndex": {
    "id": "",
    "sha1": "",
    "size": 0,
    "totalSize": null,
    "url": ""
  },
  "assets": null,
  "downloads": {},
  "libraries": [],
  "javaVersion": {
    "component": null,
    "majorVersion": 0
  },
  "type": null,
  "logging": {
    "client": null
  }
})";

// The error is held without the "Unexpected data: " prefix, which the loop adds before comparing
// the whole message.
struct ReadCase {
  const char* text;
  const char* error;  // nullptr: reads
};

// The text road: every fault names itself and where it was found.
TEST(VersionJson, TextRoadFaults) {
  // Columns count from 1 and point at the last byte read: in {"id":null} the null spans columns 7
  // to 10, so 10 is reported. A missing field is placed at the object's closing brace, a duplicate
  // at the end of its second key. Structs may also be arrays in member order, where optional
  // members may be left off the end. The length reported is the index of the first required member
  // not found: ["x","s",1] gives 4 because url is the fifth member of AssetIndexRef. An integer
  // past 64 bits is reported as floating point.
  const ReadCase cases[] = {
      {R"({"id":"1.0"})", nullptr},
      {R"({})", "missing field `id` at line 1 column 2"},
      {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"id":5})", "invalid type: integer `5`, expected a string at line 1 column 7"},
      {R"({"id":"a","releaseTime":{"x":[1,{"y":null}]}})", nullptr},
      {R"({"id":"a","inheritsFrom":null})", nullptr},
      {R"({"id":"a","libraries":null})",
       "invalid type: null, expected a sequence at line 1 column 26"},
      {R"({"id":"a","mainClass":"x","mainClass":"y"})",
       "duplicate field `mainClass` at line 1 column 37"},
      {"{\"id\":\"a\"}  \n\t", nullptr},
      {R"({"id":"a"} x)", "trailing characters at line 1 column 12"},
      {R"(["1.0"])", nullptr},
      {R"([])",
       "invalid length 0, expected struct VersionJson with 12 elements at line 1 column 2"},
      {R"(["a",null,null,null,null,null,null,null,[],null,null,null,1])",
       "trailing characters at line 1 column 59"},
      {R"({"id":"a","arguments":{"game":null}})",
       "invalid type: null, expected a sequence at line 1 column 34"},
      {R"({"id":"a","arguments":5})",
       "invalid type: integer `5`, expected struct Arguments at line 1 column 23"},
      {R"({"id":"a","arguments":{"game":[],"game":[]}})",
       "duplicate field `game` at line 1 column 39"},
      {R"({"id":"a","arguments":{"game":[1]}})",
       "data did not match any variant of untagged enum ArgValue at line 1 column 32"},
      {R"({"id":"a","arguments":{"jvm":[null]}})",
       "data did not match any variant of untagged enum ArgValue at line 1 column 34"},
      {R"({"id":"a","arguments":{"jvm":[["x"]]}})",
       "data did not match any variant of untagged enum ArgValue at line 1 column 35"},
      {R"({"id":"a","arguments":{"jvm":[{"rules":[]}]}})",
       "data did not match any variant of untagged enum ArgValue at line 1 column 42"},
      {R"({"id":"a","arguments":{"jvm":[{"value":"x"}]}})",
       "data did not match any variant of untagged enum ArgValue at line 1 column 43"},
      {R"({"id":"a","downloads":[]})",
       "invalid type: sequence, expected a map at line 1 column 22"},
      {R"({"id":"a","downloads":{"client":{"url":null}}})",
       "invalid type: null, expected a string at line 1 column 43"},
      {R"({"id":"a","assetIndex":{"id":"x","sha1":"s","size":1}})",
       "missing field `url` at line 1 column 53"},
      {R"({"id":"a","assetIndex":["x","s",1,2]})",
       "invalid length 4, expected struct AssetIndexRef with 5 elements at line 1 column 36"},
      {R"({"id":"a","assetIndex":["x","s",1]})",
       "invalid length 4, expected struct AssetIndexRef with 5 elements at line 1 column 34"},
      {R"({"id":"a","assetIndex":"x"})",
       "invalid type: string \"x\", expected struct AssetIndexRef at line 1 column 26"},
      {R"({"id":"a","javaVersion":[]})",
       "invalid length 1, expected struct JavaVersion with 2 elements at line 1 column 26"},
      {R"({"id":"a","javaVersion":{"component":"c"}})",
       "missing field `majorVersion` at line 1 column 41"},
      {R"({"id":"a","javaVersion":{"majorVersion":4294967295}})", nullptr},
      {R"({"id":"a","javaVersion":{"majorVersion":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 50"},
      {R"({"id":"a","javaVersion":{"majorVersion":-1}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 42"},
      {R"({"id":"a","javaVersion":{"majorVersion":17.0}})",
       "invalid type: floating point `17.0`, expected u32 at line 1 column 44"},
      {R"({"id":"a","logging":{"client":{"argument":"x"}}})",
       "missing field `file` at line 1 column 46"},
      {R"({"id":"a","logging":{"client":{"argument":"x","file":null}}})",
       "invalid type: null, expected struct LoggingFile at line 1 column 57"},
      {R"({"id":"a","libraries":[{"name":"x","size":-1}]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 44"},
      {R"({"id":"a","libraries":[{"name":"x","size":1.5}]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 45"},
      {R"({"id":"a","libraries":[{"name":"x","size":1e3}]})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 45"},
      {R"({"id":"a","libraries":[{"name":"x","size":18446744073709551616}]})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 62"},
      {R"({"id":"a","libraries":[{"url":"x"}]})", "missing field `name` at line 1 column 34"},
      {R"({"id":"a","libraries":[{"name":"x","url":"a","url":"b"}]})",
       "duplicate field `url` at line 1 column 50"},
      {R"({"id":"a","libraries":[[]]})",
       "invalid length 0, expected struct Library with 8 elements at line 1 column 25"},
      {R"({"id":"a","libraries":[null]})",
       "invalid type: null, expected struct Library at line 1 column 27"},
      {R"({"id":"a","libraries":[{"name":"x","downloads":{"classifiers":{"c":null}}}]})",
       "invalid type: null, expected struct Artifact at line 1 column 71"},
      {R"({"id":"a","libraries":[{"name":"x","rules":[{"os":{}}]}]})",
       "missing field `action` at line 1 column 53"},
      {R"({"id":"a","libraries":[{"name":"x","rules":[{"action":"allow","os":{},"os":{}}]}]})",
       "duplicate field `os` at line 1 column 74"},
      {R"({"id":"a","libraries":[{"name":"x","rules":[[]]}]})",
       "invalid length 0, expected struct Rule with 3 elements at line 1 column 46"},
  };
  for (const auto& c : cases) {
    auto v = read_version_json(c.text);
    if (!c.error) {
      // The message after << is built only when the expectation fails, so error() is not called on
      // a result that holds a document.
      EXPECT_TRUE(v) << c.text << " → " << v.error().display();
    } else {
      // Has to stop the test here, because the next line reads the error, which exists only if
      // reading failed.
      ASSERT_FALSE(v) << c.text;
      EXPECT_EQ(v.error().display(), std::string("Unexpected data: ") + c.error) << c.text;
    }
  }
}

// The value road: no duplicate keys, no positions, surplus values counted.
TEST(VersionJson, ValueRoadDifferences) {
  auto parsed = [](const char* text) { return json::Value::parse(text); };
  // The text road refuses this same document. Here the duplicate is settled while the json::Value
  // is built, so the reader meets a single mainClass, the later one.
  auto dup = version_json_from_value(parsed(R"({"id":"a","mainClass":"x","mainClass":"y"})"));
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->main_class, "y");
  // Thirteen elements for twelve members. The text road stops at the surplus 1 and calls it
  // trailing characters; this road has the whole array at hand and reports its length.
  auto long_array = version_json_from_value(
      parsed(R"(["a",null,null,null,null,null,null,null,[],null,null,null,1])"));
  ASSERT_FALSE(long_array);
  // detail() gives the bare message, without the prefix that display() puts before it in the text
  // road cases.
  EXPECT_EQ(long_array.error().detail(), "invalid length 13, expected fewer elements in array");
  auto missing = version_json_from_value(parsed(R"({})"));
  EXPECT_EQ(missing.error().detail(), "missing field `id`");
  auto twice = version_json_from_value(
      parsed(R"({"id":"a","downloads":{"client":{"url":"1"},"client":{"url":"2"}}})"));
  // The later entry replaces the earlier one inside a nested map as well.
  EXPECT_EQ(twice->downloads->at("client").url, "2");
}

TEST(VersionJson, OnlyAnIdIsWrittenWithAllTwelveKeys) {
  auto v = read_version_json(R"({"id":"1.0"})");
  ASSERT_TRUE(v);
  // Ten members are null, but libraries is an empty list: it has no absent state, which is also
  // why the text road refuses a null there. The order shown is also the order in which the array
  // form is read, so moving a member changes what such arrays mean.
  EXPECT_EQ(version_json_text(*v),
            "{\n  \"id\": \"1.0\",\n  \"inheritsFrom\": null,\n  \"mainClass\": null,\n"
            "  \"minecraftArguments\": null,\n  \"arguments\": null,\n  \"assetIndex\": null,\n"
            "  \"assets\": null,\n  \"downloads\": null,\n  \"libraries\": [],\n"
            "  \"javaVersion\": null,\n  \"type\": null,\n  \"logging\": null\n}");
}

// Written documents read back equal; the writer's particular shapes hold.
TEST(VersionJson, RoundTrips) {
  // The checks after the loop pick documents by position (0, 2, 5 and 6), so add new ones at the
  // end. The sixth mixes the odd shapes: a library with empty downloads, an artifact without a
  // url, a rule given as an array and a natives map that repeats a key.
  const char* docs[] = {
      R"({"id":"a","arguments":{},"downloads":{}})",
      R"({"id":"a","arguments":{"game":["--x",{"rules":[],"value":"y"},{"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],"value":["--w","${w}"]}],"jvm":[{"rules":[{"action":"disallow","os":{"name":"osx","version":"^10"}}],"value":"-X"}]}})",
      R"({"id":"a","type":"weird","assets":"x","logging":{},"javaVersion":{"majorVersion":17}})",
      R"({"id":"a","logging":{"client":{"argument":"-D=${path}","file":{"id":"c.xml","sha1":"s","size":3,"url":"u"},"type":"log4j2-xml"}}})",
      R"({"id":"a","assetIndex":{"id":"5","sha1":"s","size":18446744073709551615,"url":"u"}})",
      R"({"id":"a","libraries":[{"name":"g:a:1"},{"name":"g:b:1","downloads":{},"extract":{"z":1,"exclude":["META-INF/"]}},{"name":"n","downloads":{"artifact":{"sha1":"s"},"classifiers":{"c":{"url":"u"}}},"natives":{"linux":"c","linux":"d"},"url":"r","rules":[["allow"]],"sha1":"s","size":0}]})",
      "{\"id\":\"ctl\\u0001\"}",
  };
  for (const char* text : docs) {
    auto v = read_version_json(text);
    ASSERT_TRUE(v) << text << " " << v.error().display();
    std::string written = version_json_text(*v);
    auto again = read_version_json(written);
    ASSERT_TRUE(again) << written;
    // Compares the models and not the texts, because the source may differ from what is written in
    // key order, dropped keys and filled-in nulls.
    EXPECT_EQ(*again, *v) << written;
    // The text ends at the closing brace; a caller that wants a final newline has to add it.
    EXPECT_NE(written.back(), '\n');
  }
  auto v = *read_version_json(docs[0]);
  // An empty arguments object gains both lists, and must not collapse to null, which would mean
  // that the document had no arguments.
  EXPECT_NE(version_json_text(v).find("\"arguments\": {\n    \"game\": [],\n    \"jvm\": []\n  }"),
            std::string::npos);
  // A present but empty map stays {} and so remains distinct from an absent one, written as null.
  EXPECT_NE(version_json_text(v).find("\"downloads\": {}"), std::string::npos);
  auto libs = version_json_text(*read_version_json(docs[5]));
  // The brace follows straight after the name: a library's absent members are left out, not
  // written as null.
  EXPECT_NE(libs.find("{\n      \"name\": \"g:a:1\"\n    }"), std::string::npos) << libs;
  // Leaving out stops at the library itself. Its downloads object was present, though empty, so it
  // is written with both of its members as null.
  EXPECT_NE(
      libs.find(
          "\"downloads\": {\n        \"artifact\": null,\n        \"classifiers\": null\n      }"),
      std::string::npos);
  // extract is carried along whole, including the z key, and comes out sorted: the source had z
  // before exclude.
  EXPECT_NE(libs.find("\"extract\": {\n        \"exclude\": [\n          \"META-INF/\"\n        "
                      "],\n        \"z\": 1\n      }"),
            std::string::npos)
      << libs;
  // Comes from the artifact that has only a sha1: url is a plain string with an empty default, so
  // it is not written as null.
  EXPECT_NE(libs.find("\"url\": \"\""), std::string::npos);
  // Map keys may repeat even on the text road, and the last one wins, so "c" is gone. Only a
  // repeated struct member is a fault there.
  EXPECT_NE(libs.find("\"linux\": \"d\""), std::string::npos);
  // The rule was given as the array ["allow"]; it is written as an object with its three keys.
  EXPECT_NE(libs.find("\"os\": null,\n          \"features\": null"), std::string::npos);
  // The control character was decoded on reading and has to be escaped again, since JSON forbids
  // it raw inside a string.
  EXPECT_NE(version_json_text(*read_version_json(docs[6])).find("ctl\\u0001"), std::string::npos);
  auto logging = version_json_text(*read_version_json(docs[2]));
  // An empty logging object is kept, with its absent client as null.
  EXPECT_NE(logging.find("\"logging\": {\n    \"client\": null\n  }"), std::string::npos);
}

TEST(VersionJson, EveryPartWrittenExactlyAndReadBackOnBothRoadsAndStyles) {
  auto source = read_version_json(kEveryPartSource);
  ASSERT_TRUE(source) << source.error().display();
  // An exact comparison, where the round trips above would miss a change that reader and writer
  // share.
  EXPECT_EQ(version_json_text(*source), kEveryPart);
  // Gives the least that each part needs to be present, so that zeros, empty strings and empty
  // lists are told apart from null in the expected text.
  auto empty = read_version_json(
      R"({"id":"a","arguments":{},"downloads":{},"logging":{},"javaVersion":{"majorVersion":0},)"
      R"("assetIndex":{"id":"","sha1":"","size":0,"url":""}})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(version_json_text(*empty), kEmptyParts);
  // The braces copy both documents into a temporary list that lives until the loop ends, so the
  // reference stays valid.
  for (const VersionJson& v : {*source, *empty}) {
    // A writer made without a style puts out the compact form; write_node fills it with the same
    // content that version_json_text lays out over many lines.
    json::Writer compact;
    write_node(compact, v);
    for (const std::string& text : {version_json_text(v), compact.str()}) {
      auto by_text = read_version_json(text);
      ASSERT_TRUE(by_text) << by_text.error().display();
      EXPECT_EQ(*by_text, v) << text;
      // This road must also keep the largest 64-bit size exact while it sits in a json::Value; a
      // detour through floating point would break the equality below.
      auto by_value = version_json_from_value(json::Value::parse(text));
      ASSERT_TRUE(by_value) << by_value.error().display();
      EXPECT_EQ(*by_value, v) << text;
    }
  }
}

TEST(VersionJson, ConditionalValueKeepsItsShape) {
  auto v = read_version_json(
      R"({"id":"a","arguments":{"jvm":[{"rules":[],"value":"x"},{"rules":[],"value":["a","b"]},"p"]}})");
  ASSERT_TRUE(v);
  const auto& jvm = v->arguments->jvm;
  // Stops the test before the indexing below could run past the end of a shorter list.
  ASSERT_EQ(jvm.size(), 3u);
  // A single string stays a string and does not become a list of one. std::get throws if the entry
  // was read as the other kind, so the kind is checked as well.
  EXPECT_EQ(std::get<ConditionalArg>(jvm[0]).value, StringOrVec{"x"});
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(std::get<ConditionalArg>(jvm[1]).value,
            (StringOrVec{std::vector<std::string>{"a", "b"}}));
  EXPECT_EQ(std::get<std::string>(jvm[2]), "p");
}

}  // namespace
}  // namespace quarn
