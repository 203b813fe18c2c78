// Mutated LOD mesh files through the LOD reading core and through the
// reference that reads every item with fscanf: the same result, counts and
// table bits for every one. The core is what both importers read with.
#include <cstdio>
#include <random>

#include "lod_scanf_reader.h"
#include "mutator.h"
#include "robustness_support.h"

namespace robustness {
namespace {

const uint32_t BASE_DIFFERENTIAL_SEED = 20261219;

// A file of several blocks as the writer writes them: ten-digit numbers,
// exponents, CR LF lines, quads over consecutive vertices.
std::string large_lod_seed()
{
    std::mt19937 random(BASE_DIFFERENTIAL_SEED);
    std::uniform_real_distribution<float> coordinate(-1e4f, 1e4f);
    const int quads = 400;
    std::string file = "1 LODShape\r\n1\r\n250.000000\r\n" + std::to_string(4 * quads) + "\r\n";
    char text[NUMBER_TEXT_G10_SIZE];
    for (int vertex = 0; vertex < 4 * quads; ++vertex) {
        for (int item = 0; item < 8; ++item) {
            float value = item >= 3 && item < 6 ? 0.0f : coordinate(random);
            if (vertex % 37 == 0 && item == 2) {
                value *= 1e-9f;  // exponent form
            }
            number_text_g10(text, double(value));
            file += text;
            file += item == 7 ? "\r\n" : " ";
        }
    }
    file += std::to_string(quads) + "\r\n";
    for (int quad = 0; quad < quads; ++quad) {
        file += "8531 " + std::to_string(quad % 3) + " 4 10 90 0.0000000000 0.0000000000 " +
                "1.000000000 ";
        for (int corner = 0; corner < 4; ++corner) {
            file += std::to_string(4 * quad + corner) + " ";
        }
        file += "\r\n";
    }
    return file;
}

class LodReadDifferential : public test_support::HostTest {
  protected:
    test_support::TempDir temp_;
};

TEST_F(LodReadDifferential, MutantsReadAsWithFscanfAlone)
{
    const uint32_t seed = test_seed(BASE_DIFFERENTIAL_SEED);
    std::vector<std::string> seeds = lod_seed_files();
    seeds.push_back(large_lod_seed());
    std::vector<std::string> tags = lod_tags();
    for (const char *text : {"+1.5", "inf", "-nan", "0x1p3", "1e5", "1e", "-", "\x1a", "1,5"}) {
        tags.push_back(text);
    }
    const std::string path = temp_.path("mutant.lod");
    const int cases = case_count(400);
    int same = 0;
    for (int index = 0; index < cases && !HasFailure(); ++index) {
        Mutator mutator(seed + uint32_t(index), tags);
        const std::string &original = index < int(seeds.size()) ? seeds[size_t(index)]
                                      : mutator.chance(3)
                                          ? seeds.back()
                                          : seeds[mutator.below(uint32_t(seeds.size() - 1))];
        const std::string mutant =
            index < int(seeds.size()) ? original : mutator.mutate(original, 4);
        CaseRecord record("lod_read_differential", seed, index);
        record.add_file("mutant.lod", mutant);
        std::remove(path.c_str());
        test_support::write_file(path, mutant);
        const std::string difference =
            lod_test::reading_difference(path, LOD_IMPORT_MAX_VERTICES, LOD_IMPORT_MAX_SURFACES);
        EXPECT_EQ(difference, "") << record.where();
        same += difference.empty();
    }
    std::printf("%d files read alike by both\n", same);
}

}  // namespace
}  // namespace robustness
