// The render camera's near clip, the turret notification and the matrix
// wrapper, called through each title's function addresses.
#include <cstring>

#include "host_sim/core/host_records.h"
#include "host_sim/core/host_scene.h"
#include "host_sim/core/world.h"
#include "tests/hostsim/hostsim_test_support.h"

namespace hostsim_test {
namespace {

using hostsim::Box;

// Reads the camera straight from image memory instead of through a host call, so the checks
// themselves add nothing to calls().
class HostFunctions : public TitleTest {
 protected:
  // The render camera the host's pointer variable holds.
  uint8_t* RenderCamera() const {
    // Two steps: the title's table gives the address of the pointer variable, and the variable
    // holds the camera's address. It is read again on each use, so a changed pointer would be
    // followed.
    return HostImage::At(HostImage::Read<uint32_t>(tables().renderCameraPointer));
  }
  float NearClip() const {
    float value;
    std::memcpy(&value, RenderCamera() + hostsim::kRenderCameraNearClip, sizeof value);
    return value;
  }
};

// Every other host function leaves the near clip alone; only the setter moves it.
TEST_P(HostFunctions, NearClipChangesOnlyThroughTheSetter) {
  EXPECT_EQ(HostImage::Read<uint32_t>(tables().renderCameraPointer), HostImage::kRenderCamera);
  const float before = NearClip();
  // The box and the water give the calls below something to find: the line runs from y 0 to 5
  // through a box at y 1..2, and the sphere's centre at y 1.5 lies inside it.
  AddBox(world(), Box{{-1, 1, -1}, {1, 2, 1}});
  AddWater(world(), {-10, -10, 10, 10, 3.0f});
  const float from[3] = {0, 0, 0}, to[3] = {0, 5, 0};
  uint8_t record[hostsim::kHitRecordSize];
  void* entity = nullptr;
  float level = 0;
  // TitleV's line test takes one more trailing argument, so each title must be called through its
  // own function type.
  if (title3()) {
    At<LineOfSight11Fn>(tables().lineOfSight)(from, to, record, &entity, 1, 0, 0, 1, 0, 1, 0);
  } else {
    At<LineOfSight12Fn>(tables().lineOfSight)(from, to, record, &entity, 1, 0, 0, 1, 0, 1, 0, 1);
  }
  At<SphereTestFn>(tables().sphereTest)(0, 1.5f, 0, 1, 0, 1, 1, 0, 1, 0, 0);
  At<WaterLevelAtFn>(tables().waterLevelAt)(0, 0, 0, &level);
  At<NotifyTurretFn>(tables().notifyTurret)(HostImage::At(tables().turretNotifyTarget), 1, 2, 0.5f);
  EXPECT_EQ(NearClip(), before);

  At<SetNearClipFn>(tables().setNearClip)(RenderCamera(), 0.7f);
  EXPECT_EQ(NearClip(), 0.7f);
  // The earlier calls are in the log too, so the setter's record is the last one. The reference
  // points into the log itself and must not be used after another host call.
  const hostsim::HostCall& call = calls().back();
  EXPECT_EQ(call.name, "HostSetCameraNearClip");
  EXPECT_EQ(call.args,
            (std::vector<uint32_t>{HostImage::kRenderCamera, std::bit_cast<uint32_t>(0.7f)}));
  // Bit n is set when argument n is a float. The camera is argument 0 and the clip distance
  // argument 1, which gives 0x2.
  EXPECT_EQ(call.floatArgs, 0x2u);
}

TEST_P(HostFunctions, TurretNotificationIsRecordedOnItsObject) {
  const uint32_t target = tables().turretNotifyTarget;
  At<NotifyTurretFn>(tables().notifyTurret)(HostImage::At(target), 0xCAFE, 28, 0.015f);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].name, "HostNotifyTurretTurn");
  // The object a member call is made on is kept apart from its arguments, so args starts at 0xCAFE
  // and the float is argument 2, bit 0x4.
  EXPECT_EQ(calls()[0].object, target);
  EXPECT_EQ(calls()[0].args, (std::vector<uint32_t>{0xCAFE, 28, std::bit_cast<uint32_t>(0.015f)}));
  EXPECT_EQ(calls()[0].floatArgs, 0x4u);
}

// A host matrix: three rows and a position, one word of padding each.
struct HostMatrix {
  // Each row takes 16 bytes, so row r starts at byte 16 * r and the position at byte 48.
  float rows[3][4];
  float position[4];
};

// Follows a matrix there and back: attach copies it into the wrapper, the test edits that copy,
// and update writes it to the address given at attach.
TEST_P(HostFunctions, MatrixWrapperWritesItsRowsIntoTheAttachedMatrix) {
  hostsim::HostScene scene(*image_);
  const uint32_t matrixAddress =
      hostsim::SceneAddresses::kTurretFrame + hostsim::kTurretMatrixOffset;
  const HostMatrix before{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {5, 6, 7, 0}};
  HostImage::Poke<HostMatrix>(matrixAddress, before);

  alignas(4) uint8_t wrapper[hostsim::kMatrixWrapperSize] = {};
  At<MatrixAttachFn>(tables().matrixAttach)(wrapper, HostImage::At(matrixAddress), 0);
  HostMatrix copied;
  std::memcpy(&copied, wrapper, sizeof copied);
  // Compares all 64 bytes, padding words included.
  EXPECT_EQ(std::memcmp(&copied, &before, sizeof copied), 0) << "attach reads the matrix";

  const float rows[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  // Copies 12 bytes at a 16-byte stride, so the padding word of each row and the position behind
  // the rows stay as attach left them.
  for (int row = 0; row < 3; ++row) std::memcpy(wrapper + 16 * row, rows[row], 12);
  At<MatrixUpdateFn>(tables().matrixUpdate)(wrapper);

  const HostMatrix after = HostImage::Read<HostMatrix>(matrixAddress);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(after.rows[row][column], rows[row][column]) << row << "," << column;
    }
  }
  // The wrapper's position was not edited, so the update must leave 5, 6, 7 in the matrix.
  EXPECT_EQ(after.position[0], 5);
  EXPECT_EQ(after.position[1], 6);
  EXPECT_EQ(after.position[2], 7);

  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].object, Address(wrapper));
  EXPECT_EQ(calls()[0].args, (std::vector<uint32_t>{matrixAddress, 0}));
  EXPECT_EQ(ValueOf(calls()[0], "zeroFilled")->words, std::vector<uint32_t>{1});
  const std::vector<uint32_t> written = ValueOf(calls()[1], "rows")->words;
  ASSERT_EQ(written.size(), 9u);
  // The nine recorded words are the rows without padding, row by row: word 3 is rows[1][0], which
  // is -1.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(std::bit_cast<float>(written[i]), rows[i / 3][i % 3]);
}

TEST_P(HostFunctions, MatrixAttachNotesAWrapperThatWasNotZeroFilled) {
  uint8_t matrix[hostsim::kHostMatrixSize] = {};
  uint8_t wrapper[hostsim::kMatrixWrapperSize] = {};
  // One nonzero byte at the very end is enough to count, so the check must cover the wrapper's
  // whole size.
  wrapper[hostsim::kMatrixWrapperSize - 1] = 1;
  At<MatrixAttachFn>(tables().matrixAttach)(wrapper, matrix, 0);
  EXPECT_EQ(ValueOf(calls().back(), "zeroFilled")->words, std::vector<uint32_t>{0});
}

INSTANTIATE_TEST_SUITE_P(Titles, HostFunctions,
                         ::testing::Values(HostKind::Title3, HostKind::TitleV), TitleName);

}  // namespace
}  // namespace hostsim_test
