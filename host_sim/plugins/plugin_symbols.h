// The camera plug-in's internal functions and globals that the simulated host and the tests look
// up, by the names the Linux build gives them (C++ names mangled, namespace orvane). The shipped
// .asi exports none of them and keeps no symbol table; platform::FindSymbol finds them in the
// Linux build's symbol table and in the symbol file the Windows build's link wrote.
#pragma once

#include <string>

namespace hostsim::symbols {

// Settings the debug menu switches.
inline constexpr char kZoomOnWidescreen[] = "_ZN6orvane16zoomOnWidescreenE";
inline constexpr char kBikeRaiseWithPassenger[] = "_ZN6orvane22bikeRaiseWithPassengerE";
inline constexpr char kUseLcsAlphaAngles[] = "_ZN6orvane17useLcsAlphaAnglesE";
inline constexpr char kFixClippingThroughModel[] = "_ZN6orvane23fixClippingThroughModelE";
inline constexpr char kDontKeepOverWater[] = "_ZN6orvane17dontKeepOverWaterE";

// Start-up results.
inline constexpr char kHostTitleRelease[] = "_ZN6orvane16HostTitleReleaseE";
inline constexpr char kHostAddressTable[] = "_ZN6orvane16hostAddressTableE";
inline constexpr char kLcsVariant[] = "_ZN6orvane10lcsVariantE";
inline constexpr char kBinderState[] = "_ZN6orvane11binderStateE";

// Camera state kept between frames.
inline constexpr char kLastCameraModeId[] = "_ZN6orvane16lastCameraModeIdE";
inline constexpr char kFollowStateTitle3[] = "_ZN6orvane17followStateTitle3E";
inline constexpr char kFollowStateTitleV[] = "_ZN6orvane17followStateTitleVE";

// The hooks the host's patched code reaches.
inline constexpr char kSmoothAngle[] = "_ZN6orvane11SmoothAngleEfPfS0_ffh";
inline constexpr char kEnterFollowTitle3[] = "_ZN6orvane17EnterFollowTitle3EPhPKfjjj";
inline constexpr char kEnterFollowTitleV[] = "_ZN6orvane17EnterFollowTitleVEPhPKfjjj";
inline constexpr char kGuardOrbitAxisX[] = "_ZN6orvane15GuardOrbitAxisXEPv";
inline constexpr char kGuardOrbitAxisY[] = "_ZN6orvane15GuardOrbitAxisYEPv";
inline constexpr char kBindDebugMenu[] = "_ZN6orvane13BindDebugMenuEv";
inline constexpr char kWrapAngleDifference[] = "_ZN6orvane19WrapAngleDifferenceEf";

// The outside gamepad library's binding.
inline constexpr char kGInputSetupState[] = "_ZN6orvane16gInputSetupStateE";
inline constexpr char kGInputSettings[] = "_ZN6orvane14gInputSettingsE";
inline constexpr char kGInputPad[] = "_ZN6orvane9gInputPadE";
inline constexpr char kGInputModule[] = "_ZN6orvane12gInputModuleE";
inline constexpr char kBindGInputPad[] = "_ZN6orvane13BindGInputPadEv";
inline constexpr char kGInputSafeMode[] = "_ZN6orvane16_GInput_SafeModeEv";
inline constexpr char kSetUpGInputPadOnce[] = "_ZN6orvane18SetUpGInputPadOnceEv";
inline constexpr char kIsPadActiveInput[] = "_ZN6orvane16IsPadActiveInputEv";
inline constexpr char kPadInvertsVertical[] = "_ZN6orvane18PadInvertsVerticalEv";
inline constexpr char kRefreshGInputSettings[] = "_ZN6orvane21RefreshGInputSettingsEv";
inline constexpr char kBaseNameInPlace[] = "_ZN6orvane15BaseNameInPlaceEPDs";
inline constexpr char kCompareWideNoCase[] = "_ZN6orvane17CompareWideNoCaseEPKDsS1_j";

// The symbol of a variable `name` declared directly in namespace orvane.
inline std::string OrvaneGlobal(const std::string& name) {
  return "_ZN6orvane" + std::to_string(name.size()) + name + "E";
}

}  // namespace hostsim::symbols

namespace hostsim {

// Where a loaded plug-in keeps a symbol, in either build; null when it has none of that name.
void* PluginSymbol(void* module, const char* symbol);

}  // namespace hostsim
