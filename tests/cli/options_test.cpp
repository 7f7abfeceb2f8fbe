// Parsing, frame lookup, output planning and flattening of the batch tool, without running it.
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "fixture.h"
#include "imaging/canvas.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using mw::cli::parseArguments;
using Args = std::vector<std::string>;

// Mixes --name=value and --name value forms. It also shows that "75%" becomes 0.75, that shadow
// names ignore case, and that "--" ends the options, so "-b.jpg" is taken as a photo.
TEST(CliParse, ValuesReachTheOptions) {
    const auto r = parseArguments(Args{"--frame", "Wood/Oak", "--dpi=300", "--scale", "75%", "--shadow",
                                       "Lower-Right", "--depth", "25", "--shadow-color", "#FF8000",
                                       "--background", "clSkyBlue", "-o", "out", "--no-flatten", "-j",
                                       "3", "--quality=55", "--lossless", "a.jpg", "--", "-b.jpg"});
    ASSERT_TRUE(r.options) << r.error;
    const auto& o = *r.options;
    EXPECT_EQ(o.action, mw::cli::Action::Frame);
    EXPECT_EQ(o.photos, (std::vector<std::string>{"a.jpg", "-b.jpg"}));
    EXPECT_EQ(o.frame, "Wood/Oak");
    EXPECT_EQ(o.framing.setDpi, 300);
    EXPECT_DOUBLE_EQ(o.framing.scale, 0.75);
    // Lower-right is code 4, the same position it holds in the name list of
    // ShadowNamesGiveTheirCodes.
    EXPECT_EQ(o.framing.shadow.position, 4);
    EXPECT_EQ(o.framing.shadow.depth, 25);
    EXPECT_EQ(o.framing.shadow.color, (mw::Color{0xFF, 0x80, 0x00}));
    // The named colour clSkyBlue parses to A6 CA F0.
    EXPECT_EQ(o.framing.background, (mw::Color{0xA6, 0xCA, 0xF0}));
    EXPECT_EQ(o.output, "out");
    EXPECT_FALSE(o.flatten);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.quality, 55);
    EXPECT_TRUE(o.lossless);
}

TEST(CliParse, Defaults) {
    const auto r = parseArguments(Args{"--frame", "x.png", "p.jpg"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_DOUBLE_EQ(r.options->framing.scale, 1.0);
    EXPECT_EQ(r.options->framing.shadow.position, 0);
    EXPECT_EQ(r.options->framing.shadow.depth, 5);
    EXPECT_EQ(r.options->framing.shadow.color, (mw::Color{0, 0, 0}));
    EXPECT_EQ(r.options->framing.background, (mw::Color{255, 255, 255}));
    EXPECT_TRUE(r.options->flatten);
    // When --dpi is not given, the 150 dpi set is used.
    EXPECT_EQ(r.options->framing.setDpi, 150);
    EXPECT_EQ(r.options->quality, 90);
    EXPECT_FALSE(r.options->lossless);
}

// The index in the names array is the shadow code, and shadowPositionName maps each code back to
// the same lower-case name.
TEST(CliParse, ShadowNamesGiveTheirCodes) {
    const char* names[] = {"none", "upper-left", "upper-right", "lower-left", "lower-right"};
    for (int code = 0; code < 5; ++code) {
        const auto r = parseArguments(Args{"--frame", "f.png", "--shadow", names[code], "p.jpg"});
        ASSERT_TRUE(r.options) << names[code];
        EXPECT_EQ(r.options->framing.shadow.position, code);
        EXPECT_STREQ(mw::cli::shadowPositionName(code), names[code]);
    }
}

// Every bad line must leave options empty and give an error containing the expected words. Some
// are edge cases: 0 and 26 fail for --depth while 25 parses; 0 and 101 fail for --quality; a
// five-digit hex colour is refused; -o as the last word has no value to take.
TEST(CliParse, BadCommandLinesNameTheProblem) {
    struct Case {
        Args args;
        const char* messagePart;
    };
    const Case cases[] = {
        {{"--frame", "f.png"}, "no photo"},
        {{"p.jpg"}, "no frame"},
        {{"--frame", "f.png", "--bogus", "p.jpg"}, "unknown option --bogus"},
        {{"--frame", "f.png", "--scale", "60", "p.jpg"}, "--scale"},
        {{"--frame", "f.png", "--dpi", "200", "p.jpg"}, "--dpi"},
        {{"--frame", "f.png", "--depth", "0", "p.jpg"}, "--depth"},
        {{"--frame", "f.png", "--depth", "26", "p.jpg"}, "--depth"},
        {{"--frame", "f.png", "--depth", "5x", "p.jpg"}, "--depth"},
        {{"--frame", "f.png", "--shadow", "left", "p.jpg"}, "--shadow"},
        {{"--frame", "f.png", "--background", "#12345", "p.jpg"}, "unknown colour"},
        {{"--frame", "f.png", "--shadow-color", "clNotAColour", "p.jpg"}, "unknown colour"},
        {{"--frame", "f.png", "-j", "0", "p.jpg"}, "-j"},
        {{"--frame", "f.png", "--quality", "0", "p.jpg"}, "--quality must be"},
        {{"--frame", "f.png", "--quality", "101", "p.jpg"}, "--quality must be"},
        {{"--frame", "f.png", "--quality", "high", "p.jpg"}, "--quality must be"},
        {{"--frame", "f.png", "--lossless=yes", "p.jpg"}, "takes no value"},
        {{"--frame", "f.png", "p.jpg", "-o"}, "needs a value"},
        {{"--frame=f.png", "--list=yes"}, "takes no value"},
    };
    for (const Case& c : cases) {
        const auto r = parseArguments(c.args);
        EXPECT_FALSE(r.options) << c.messagePart;
        EXPECT_NE(r.error.find(c.messagePart), std::string::npos) << r.error;
    }
}

// These actions parse without --frame or any photo; --list also takes --dpi.
TEST(CliParse, HelpVersionAndListNeedNoPhoto) {
    EXPECT_EQ(parseArguments(Args{"--help"}).options->action, mw::cli::Action::Help);
    EXPECT_EQ(parseArguments(Args{"-h"}).options->action, mw::cli::Action::Help);
    EXPECT_EQ(parseArguments(Args{"--version"}).options->action, mw::cli::Action::Version);
    EXPECT_EQ(parseArguments(Args{"--list", "--dpi", "300"}).options->action, mw::cli::Action::List);
}

using CliLookup = mwtest::CliFixture;

TEST_F(CliLookup, EveryFrameFormGivesTheSameFrameFile) {
    const std::string expected = (group / "box_thumb.png").string();
    // A library with one root only, so the lookup sees no other frames.
    const mw::FrameLibrary root = mw::FrameLibrary::single(QString::fromStdString(library()));
    for (const std::string& form : {std::string("Tiny/box"), std::string("tiny/BOX"), (group / "box_thumb.jpg").string(),
                                    expected}) {
        // The last argument picks the dpi set that is searched, here the 150dpi set.
        const auto r = mw::cli::resolveFrame(form, root, 150);
        ASSERT_TRUE(r) << form << ": " << r.reason();
        EXPECT_EQ(*r, expected) << form;
    }
    // A thumbnail named past the first underscore answers to its frame name and its full stem.
    mwtest::fs::copy_file(group / "box_thumb.jpg", group / "box_light_thumb.jpg");
    mwtest::fs::remove(group / "box_thumb.jpg");
    for (const char* form : {"Tiny/box", "Tiny/Box_Light"}) {
        const auto r = mw::cli::resolveFrame(form, root, 150);
        ASSERT_TRUE(r) << form << ": " << r.reason();
        // Both forms give a path ending in _thumb.png, even though only the .jpg thumbnail was
        // written.
        EXPECT_EQ(*r, (group / "box_light_thumb.png").string()) << form;
    }
}

TEST_F(CliLookup, MissingFramesAndPiecesAreNamed) {
    const mw::FrameLibrary root = mw::FrameLibrary::single(QString::fromStdString(library()));
    EXPECT_NE(mw::cli::resolveFrame("Tiny/oak", root, 150).reason().find("no frame \"oak\""), std::string::npos);
    EXPECT_NE(mw::cli::resolveFrame("Gone/box", root, 150).reason().find("no frame group \"Gone\""), std::string::npos);
    // The fixture's frame exists at 150 dpi only, so asking for the 300 dpi set fails at the
    // group.
    EXPECT_NE(mw::cli::resolveFrame("Tiny/box", root, 300).reason().find("no frame group"), std::string::npos);
    // A name without a slash is refused and the reason shows the GROUP/NAME form.
    EXPECT_NE(mw::cli::resolveFrame("box", root, 150).reason().find("GROUP/NAME"), std::string::npos);
    mwtest::fs::remove(group / "box_07.png");
    const auto r = mw::cli::resolveFrame("Tiny/box", root, 150);
    EXPECT_FALSE(r);
    // With a piece missing, the failure names that piece's full path.
    EXPECT_NE(r.reason().find((group / "box_07.png").string()), std::string::npos) << r.reason();
}

using CliPlan = mwtest::CliFixture;

TEST_F(CliPlan, OutputNames) {
    const std::string a = (dir / "a.png").string(), b = (dir / "sub" / "b.jpg").string();
    auto plan = mw::cli::planOutputs({a, b}, "", true);
    EXPECT_EQ(plan.outputs, (std::vector<std::string>{(dir / "a_framed.jpg").string(),
                                                      (dir / "sub" / "b_framed.jpg").string()}));
    // For two photos, -o naming a path that does not exist yet is taken as a folder and reported
    // in folderToCreate.
    plan = mw::cli::planOutputs({a, b}, (dir / "out").string(), false);
    EXPECT_EQ(plan.folderToCreate, (dir / "out").string());
    EXPECT_EQ(plan.outputs[1], (dir / "out" / "b_framed.png").string());
    plan = mw::cli::planOutputs({a}, (dir / "single.tif").string(), false);
    // fatal converts to true when the plan may go ahead, so a failure here prints its reason; with
    // one photo, -o single.tif is used as the output file itself.
    EXPECT_TRUE(plan.fatal) << plan.fatal.reason();
    EXPECT_EQ(plan.outputs[0], (dir / "single.tif").string());
    plan = mw::cli::planOutputs({a}, dir.string(), true);  // an existing folder
    EXPECT_EQ(plan.outputs[0], (dir / "a_framed.jpg").string());
}

// refused holds one status per photo; true means that photo may be written.
TEST_F(CliPlan, RefusesToOverwriteInputsOrEarlierOutputs) {
    const std::string a = photo("a.png").string();
    const std::string aFramed = photo("a_framed.jpg").string();
    mwtest::fs::create_directories(dir / "other");
    const std::string a2 = (dir / "other" / "a.png").string();
    // a.png would write a_framed.jpg, which is an input of the same run.
    auto plan = mw::cli::planOutputs({a, aFramed}, "", true);
    // a.png would write a_framed.jpg, which is the second input, so the first photo is refused and
    // the second one, writing a_framed_framed.jpg, is allowed.
    EXPECT_NE(plan.refused[0].reason().find("overwrite the input photo"), std::string::npos)
        << plan.refused[0].reason();
    EXPECT_TRUE(plan.refused[1]);
    // -o naming the photo itself, spelt differently.
    plan = mw::cli::planOutputs({a}, (dir / "." / "a.png").string(), true);
    // dir/./a.png is the same file as a.png, so the photo is refused in spite of the different
    // spelling.
    EXPECT_FALSE(plan.refused[0]);
    // Two photos of the same name from different folders into one folder.
    plan = mw::cli::planOutputs({a, a2}, (dir / "out").string(), true);
    EXPECT_TRUE(plan.refused[0]);
    // The first photo takes the output name and the second is refused, with a reason naming the
    // photo that took it.
    EXPECT_NE(plan.refused[1].reason().find("already the output of"), std::string::npos);
    // -o naming the photo through a hard link or a symlink.
    mwtest::fs::create_hard_link(a, dir / "hard.png");
    mwtest::fs::create_symlink(a, dir / "soft.png");
    for (const char* alias : {"hard.png", "soft.png"}) {
        plan = mw::cli::planOutputs({a}, (dir / alias).string(), true);
        // Both link kinds are traced back to a.png, and the reason names the photo as it was
        // given.
        EXPECT_NE(plan.refused[0].reason().find("overwrite the input photo " + a), std::string::npos) << alias;
    }
    // Into a folder that does not exist yet, named through "..".
    plan = mw::cli::planOutputs({a, a2}, (dir / "new" / ".." / "new" / "").string(), true);
    // The empty last part adds a trailing slash that marks a folder; new/../new still has to
    // collapse to the same folder even though it does not exist yet.
    EXPECT_NE(plan.refused[1].reason().find("already the output of " + a), std::string::npos)
        << plan.refused[1].reason();
}

// The same file reached by other names, outputs that exist already and photos named twice, each
// in a folder of its own; refusals name the photo they would collide with.
TEST_F(CliPlan, CollisionsThroughLinksAndRepeatedNames) {
    enum class Refused { No, Overwrite, AlreadyOutput };
    struct Expect {
        Refused why;
        // An index into the case's photos; the refusal message must contain that photo's path.
        int other = 0;  // the photo the refusal names
    };
    struct Case {
        const char* name;
        std::vector<std::string> photos;  // relative to the case's folder
        std::string output;               // -o relative to the case's folder ("" beside the photos)
        std::vector<Expect> expected;
    };
    // An existing output file or a dangling symlink is not a reason to refuse. Only an output that
    // is the same file as a photo, or an output that an earlier photo already claimed, is refused.
    const Case cases[] = {
        {"the same photo twice", {"a.png", "a.png"}, "", {{Refused::No}, {Refused::AlreadyOutput, 0}}},
        {"once through ./", {"a.png", "./a.png"}, "", {{Refused::No}, {Refused::AlreadyOutput, 0}}},
        {"once through a doubled slash", {"sub/a.png", "sub//a.png"}, "", {{Refused::No}, {Refused::AlreadyOutput, 0}}},
        {"once through a linked folder", {"sub/a.png", "link/a.png"}, "", {{Refused::No}, {Refused::AlreadyOutput, 0}}},
        {"an output there already", {"old.png"}, "", {{Refused::No}}},
        {"an output hard-linked to a photo", {"hard.png", "b.png"}, "", {{Refused::Overwrite, 1}, {Refused::No}}},
        {"an output symlinked to a photo", {"soft.png", "b.png"}, "", {{Refused::Overwrite, 1}, {Refused::No}}},
        {"an output that is a dangling symlink", {"dangling.png"}, "", {{Refused::No}}},
        {"into a folder holding a photo's output", {"a.png", "sub/a.png"}, "sub/", {{Refused::No}, {Refused::AlreadyOutput, 0}}},
        {"into the photos' folder", {"a.png", "a_framed.jpg"}, ".", {{Refused::Overwrite, 1}, {Refused::No}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the links and files of one case cannot collide with
        // another's.
        const mwtest::fs::path d = dir / ("case" + std::to_string(n++));
        mwtest::fs::create_directories(d / "sub");
        // Every file that any case uses is written each time, so the cases share no state.
        for (const char* name : {"a.png", "b.png", "sub/a.png", "old.png", "a_framed.jpg"})
            mwtest::writeOrFail(d / name, mw::Image(4, 4, false, mwtest::kPhotoRed));
        // link points at sub, so link/a.png is the same file as sub/a.png.
        mwtest::fs::create_directory_symlink(d / "sub", d / "link");
        std::ofstream(d / "old_framed.jpg") << "an earlier result";
        // hard_framed.jpg and soft_framed.jpg are the outputs that hard.png and soft.png would
        // write, and both reach b.png.
        mwtest::fs::create_hard_link(d / "b.png", d / "hard_framed.jpg");
        mwtest::fs::create_symlink(d / "b.png", d / "soft_framed.jpg");
        // gone.png is never written, so this symlink dangles.
        mwtest::fs::create_symlink(d / "gone.png", d / "dangling_framed.jpg");
        for (const char* name : {"hard.png", "soft.png", "dangling.png"})
            mwtest::writeOrFail(d / name, mw::Image(4, 4, false, mwtest::kPhotoRed));

        std::vector<std::string> photos;
        // Joined as plain strings, so spellings such as "./a.png" and "sub//a.png" reach
        // planOutputs as written.
        for (const std::string& p : c.photos) photos.push_back(d.string() + "/" + p);
        const auto plan = mw::cli::planOutputs(photos, c.output.empty() ? "" : d.string() + "/" + c.output, true);
        // Collisions only refuse single photos; the plan as a whole stays usable in every case.
        ASSERT_TRUE(plan.fatal) << plan.fatal.reason();
        ASSERT_EQ(plan.refused.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Expect& e = c.expected[i];
            switch (e.why) {
            case Refused::No: EXPECT_TRUE(plan.refused[i]) << "photo " << i << ": " << plan.refused[i].reason(); break;
            case Refused::Overwrite:
                EXPECT_NE(plan.refused[i].reason().find("would overwrite the input photo " + photos[size_t(e.other)]),
                          std::string::npos) << "photo " << i << ": " << plan.refused[i].reason();
                break;
            case Refused::AlreadyOutput:
                EXPECT_NE(plan.refused[i].reason().find("is already the output of " + photos[size_t(e.other)]),
                          std::string::npos) << "photo " << i << ": " << plan.refused[i].reason();
                break;
            }
        }
    }
}

// With flattening off, an output ending in .jpg is refused with a pointer to --no-flatten. An
// unknown extension cannot be written. With one photo, a name without an extension that is not an
// existing folder is refused for lacking one.
TEST(CliPlanFatal, BadOutputTypes) {
    EXPECT_NE(mw::cli::planOutputs({"a.png"}, "x.jpg", false).fatal.reason().find("--no-flatten"), std::string::npos);
    EXPECT_NE(mw::cli::planOutputs({"a.png"}, "x.nothing", true).fatal.reason().find("cannot write"), std::string::npos);
    EXPECT_NE(mw::cli::planOutputs({"a.png"}, "noextension", true).fatal.reason().find("extension"), std::string::npos);
}

} // namespace
