// head-fusion-plot: runs the head's orientation service against five minutes of a virtual
// player's head and writes the run as CSV and a PNG plot of true against fused angles.
//
//   head-fusion-plot [--out DIR] [--seconds S] [--seed N]
//
// Writes DIR/head_fusion.csv (time, true and fused pitch, yaw, roll, errors) and
// DIR/head_fusion.png (drawn by gnuplot, which must be installed), and prints the RMS and
// the worst error after the compass has settled.

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "tools/head_fusion/fusion_run.h"

namespace {

// Must stay below the shortest session that --seconds accepts, 20 s, or the summary would have no
// samples.
constexpr double kSettleSeconds = 10.0;

// A file that cannot be opened leaves the stream in a failed state: the writes then do nothing and
// the result is false.
bool WriteCsv(const std::string& path, const std::vector<cr::tools::FusionSample>& run) {
  std::ofstream out(path);
  // PlotScript picks its columns by number, counted from 1 in this order: 3 is the true yaw, 6 the
  // fused yaw, 9 the yaw error. A column added or moved here must be changed there too.
  out << "time,true_pitch,true_yaw,true_roll,fused_pitch,fused_yaw,fused_roll,"
         "error_pitch,error_yaw,error_roll\n";
  for (const auto& s : run) {
    out << fmt::format("{:.4f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f}\n",
                       s.time, s.truth.x, s.truth.y, s.truth.z, s.fused.x, s.fused.y, s.fused.z,
                       s.error.x, s.error.y, s.error.z);
  }
  return static_cast<bool>(out);
}

// Builds four stacked graphs from the CSV: yaw, pitch and roll with the truth in grey under the
// fused line, then the three errors together. {0} is the CSV and {1} the PNG; an empty file name
// in a plot command means the same file again. The header row supplies the legend, and noenhanced
// keeps the underscores in its names from turning into subscripts. The error axis is fixed at
// -4..4 degrees so that runs can be compared by eye; larger errors leave the graph.
std::string PlotScript(const std::string& csv, const std::string& png) {
  return fmt::format(
      "set terminal pngcairo size 1600,1000 font ',10'\n"
      "set output '{1}'\n"
      "set termoption noenhanced\n"
      "set datafile separator ','\n"
      "set key autotitle columnhead top left\n"
      "set multiplot layout 4,1 title 'Head orientation: true against fused (degrees)'\n"
      "set grid\n"
      "set ylabel 'yaw'\n"
      "plot '{0}' using 1:3 with lines lw 2 lc rgb '#999999', '' using 1:6 with lines lc rgb "
      "'#d62728'\n"
      "set ylabel 'pitch'\n"
      "plot '{0}' using 1:2 with lines lw 2 lc rgb '#999999', '' using 1:5 with lines lc rgb "
      "'#1f77b4'\n"
      "set ylabel 'roll'\n"
      "plot '{0}' using 1:4 with lines lw 2 lc rgb '#999999', '' using 1:7 with lines lc rgb "
      "'#2ca02c'\n"
      "set ylabel 'error'\n"
      "set xlabel 'time (s)'\n"
      "set yrange [-4:4]\n"
      "plot '{0}' using 1:9 with lines lc rgb '#d62728', '' using 1:8 with lines lc rgb "
      "'#1f77b4', '' using 1:10 with lines lc rgb '#2ca02c'\n"
      "unset multiplot\n",
      csv, png);
}

}  // namespace

// Runs the session, writes the CSV, prints the summary and draws the plot last, so a failure in
// gnuplot still leaves the numbers and the CSV behind. Returns 1 when the CSV cannot be written or
// gnuplot fails.
int main(int argc, char** argv) {
  CLI::App app{"Runs the head's orientation fusion and plots true against fused angles"};
  std::string outDir = ".";
  cr::tools::FusionSettings settings;
  app.add_option("--out", outDir, "folder for head_fusion.csv and head_fusion.png");
  app.add_option("--seconds", settings.seconds, "length of the session")
      ->check(CLI::Range(20.0, 3600.0));
  app.add_option("--seed", settings.seed, "seed of the head's motion script");
  // This macro returns from main by itself on --help or a bad option.
  CLI11_PARSE(app, argc, argv);
  cr::ConfigureLog({.level = cr::LogLevel::Warning});

  std::filesystem::create_directories(outDir);
  const std::string csv = (std::filesystem::path(outDir) / "head_fusion.csv").string();
  const std::string gp = (std::filesystem::path(outDir) / "head_fusion.gp").string();
  const std::string png = (std::filesystem::path(outDir) / "head_fusion.png").string();

  const auto run = cr::tools::RunHeadFusion(settings);
  if (!WriteCsv(csv, run)) {
    std::fprintf(stderr, "head-fusion-plot: cannot write %s\n", csv.c_str());
    return 1;
  }
  const auto summary = cr::tools::Summarise(run, kSettleSeconds);
  // Yaw is printed first although it is the y component; x is pitch and z is roll.
  std::printf(
      "%zu samples after %.0f s: RMS yaw %.3f pitch %.3f roll %.3f degrees; worst yaw %.3f "
      "pitch %.3f roll %.3f degrees\n",
      summary.samples, kSettleSeconds, summary.rms.y, summary.rms.x, summary.rms.z, summary.worst.y,
      summary.worst.x, summary.worst.z);
  std::printf("wrote %s\n", csv.c_str());

  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before gnuplot opens it. The script stays in the folder and can be run again by hand.
  std::ofstream(gp) << PlotScript(csv, png);
  if (std::system(fmt::format("gnuplot '{}'", gp).c_str()) != 0) {
    std::fprintf(stderr, "head-fusion-plot: gnuplot failed (scripts/setup installs it)\n");
    return 1;
  }
  std::printf("wrote %s\n", png.c_str());
  return 0;
}
