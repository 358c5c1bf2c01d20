/*
 * Writes trace rows as CSV and reads such text back into a table of numbers. Columns() pairs each
 * column's name with the function that formats its cell, and the header, the rows and TraceColumns
 * all draw on that one list, so names and cells stay in step. Reading does not consult the list:
 * ReadTraceCsv takes the names from the header line, and TraceTable looks columns up by name.
 */
#include "host_sim/drive/trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace hostsim::drive {

namespace {

// A column: its name and its cell, formatted from a row.
struct Column {
  std::string name;
  std::function<std::string(const TraceRow&)> cell;
};

// A float with every digit a float needs to read back exactly.
std::string FloatCell(float value) {
  char text[32];
  // The longest results, such as -1.17549435e-38, take 15 characters, well within the buffer.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// A whole number.
std::string IntCell(int64_t value) {
  return std::to_string(value);
}

// Adds a float column.
void AddFloat(std::vector<Column>& columns, std::string name, float TraceRow::*member) {
  // The lambda holds the member pointer, not a row, so one column serves every row passed to it
  // later.
  columns.push_back(
      {std::move(name), [member](const TraceRow& row) { return FloatCell(row.*member); }});
}

// Adds the three columns NAMEx, NAMEy, NAMEz of a vector.
void AddVector(std::vector<Column>& columns, const std::string& name, Vec3 TraceRow::*member) {
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    // The axis letter is a capital: "vehicle" gives vehicleX, vehicleY and vehicleZ.
    columns.push_back(
        {name + axes[i], [member, i](const TraceRow& row) { return FloatCell((row.*member)[i]); }});
  }
}

// Every column of the trace, in order.
const std::vector<Column>& Columns() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The order of the calls below is the column order in the file.
  static const std::vector<Column> columns = [] {
    std::vector<Column> list;
    list.push_back({"frame", [](const TraceRow& row) { return IntCell(row.frame); }});
    AddFloat(list, "step", &TraceRow::step);
    AddVector(list, "vehicle", &TraceRow::vehiclePosition);
    AddFloat(list, "vehicleHeading", &TraceRow::vehicleHeading);
    AddFloat(list, "vehicleSpeed", &TraceRow::vehicleSpeed);
    AddVector(list, "source", &TraceRow::source);
    AddVector(list, "front", &TraceRow::front);
    AddVector(list, "up", &TraceRow::up);
    AddFloat(list, "fieldOfView", &TraceRow::fieldOfView);
    AddFloat(list, "alpha", &TraceRow::alpha);
    AddFloat(list, "beta", &TraceRow::beta);
    AddFloat(list, "alphaSpeed", &TraceRow::alphaSpeed);
    AddFloat(list, "betaSpeed", &TraceRow::betaSpeed);
    AddFloat(list, "followDistance", &TraceRow::followDistance);
    AddVector(list, "targetPosition", &TraceRow::targetPosition);
    AddFloat(list, "nearClip", &TraceRow::nearClip);
    list.push_back(
        {"lastCameraModeId", [](const TraceRow& row) { return IntCell(row.lastCameraModeId); }});
    list.push_back({"lineTests", [](const TraceRow& row) { return IntCell(row.lineTests); }});
    list.push_back({"sphereTests", [](const TraceRow& row) { return IntCell(row.sphereTests); }});
    AddFloat(list, "turretYaw", &TraceRow::turretYaw);
    AddFloat(list, "turretPitch", &TraceRow::turretPitch);
    // Without a value the cell is empty, and as this is the last column the line then ends in a
    // comma, which Cells has to handle.
    list.push_back({"wallClearance", [](const TraceRow& row) {
                      return row.wallClearance ? FloatCell(*row.wallClearance) : std::string();
                    }});
    return list;
  }();
  return columns;
}

// Splits a CSV line at its commas (the trace has no quoted cells).
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream stream(line);
  std::string cell;
  while (std::getline(stream, cell, ',')) cells.push_back(cell);
  // getline gives no cell after a final comma: "1,2," yields only "1" and "2". Adding the empty
  // third keeps the cell count equal to the header's when wallClearance is empty.
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

}  // namespace

float CameraDistance(const TraceRow& row) {
  const float dx = row.source[0] - row.targetPosition[0];
  const float dy = row.source[1] - row.targetPosition[1];
  const float dz = row.source[2] - row.targetPosition[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<std::string> TraceColumns() {
  std::vector<std::string> names;
  for (const Column& column : Columns()) names.push_back(column.name);
  return names;
}

void WriteTraceCsv(std::ostream& out, const std::vector<TraceRow>& rows) {
  const std::vector<Column>& columns = Columns();
  for (std::size_t i = 0; i < columns.size(); ++i) out << (i ? "," : "") << columns[i].name;
  out << '\n';
  for (const TraceRow& row : rows) {
    // Cells arrive as finished text, so the stream's own precision settings do not affect the
    // numbers.
    for (std::size_t i = 0; i < columns.size(); ++i) out << (i ? "," : "") << columns[i].cell(row);
    out << '\n';
  }
}

// A linear search that TraceTable::At repeats on each call; a loop over many rows can find the
// index once instead.
std::size_t TraceTable::Column(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  throw std::out_of_range("no trace column " + name);
}

TraceTable ReadTraceCsv(std::istream& in) {
  TraceTable table;
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("trace: no header line");
  table.columns = Cells(line);
  for (int number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() != table.columns.size()) {
      throw std::runtime_error("trace line " + std::to_string(number) + ": " +
                               std::to_string(cells.size()) + " cells for " +
                               std::to_string(table.columns.size()) + " columns");
    }
    std::vector<double>& row = table.rows.emplace_back();
    for (const std::string& cell : cells) {
      // An empty cell becomes NaN, which equals nothing, itself included, so test for it with
      // isnan. Other cells are read as doubles: a float 0.1 was written as 0.100000001 and must be
      // narrowed to float to match the original exactly.
      row.push_back(cell.empty() ? NAN : std::strtod(cell.c_str(), nullptr));
    }
  }
  return table;
}

}  // namespace hostsim::drive
