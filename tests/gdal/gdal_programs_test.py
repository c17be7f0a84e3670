#!/usr/bin/python3
"""The TOMSGrid plugin as users meet it: loaded by GDAL's programs (gdalinfo, gdal_translate, gdaldem) and
by Python's osgeo.gdal, both through GDAL_DRIVER_PATH, on the sample grid; then the point table of the
sample through ogr2ogr.

    gdal_programs_test.py SAMPLE COLOUR_DIR VARNOLT_CONVERT

Runs every program as a process without a shell; exits non-zero with the first failed check.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from osgeo import gdal, ogr

SAMPLE, COLOURS, CONVERT = sys.argv[1:4]
del sys.argv[1:4]

gdal.UseExceptions()


def run(*args, ok=True):
    result = subprocess.run(list(args), capture_output=True, text=True, check=False)
    if ok and result.returncode != 0:
        raise AssertionError(f"{args[0]} failed ({result.returncode}): {result.stderr}")
    return result


def floats(dataset):
    band = dataset.GetRasterBand(1)
    data = band.ReadRaster(0, 0, dataset.RasterXSize, dataset.RasterYSize, buf_type=gdal.GDT_Float32)
    return struct.unpack(f"{dataset.RasterXSize * dataset.RasterYSize}f", data)


class Programs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="varnolt-gdal-")
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_gdalinfo_describes_the_sample(self):
        info = json.loads(run("gdalinfo", "-json", SAMPLE).stdout)
        self.assertEqual(info["driverShortName"], "TOMSGrid")
        self.assertEqual(info["size"], [288, 180])
        self.assertEqual(info["geoTransform"], [-180.0, 1.25, 0.0, 90.0, 0.0, -1.0])
        self.assertIn('ID["EPSG",4326]', info["coordinateSystem"]["wkt"])
        self.assertEqual(info["coordinateSystem"]["dataAxisToSRSAxisMapping"], [2, 1])
        band = info["bands"][0]
        self.assertEqual(band["type"], "Float32")
        self.assertEqual(band["noDataValue"], 999.0)
        self.assertEqual(info["metadata"][""]["PRODUCT"], "reflectivity")
        self.assertEqual(info["metadata"][""]["DATE"], "1997-01-01")

    def test_gdalinfo_reads_padded_lines_as_the_sample(self):
        # Trailing blanks carry nothing: card images of 80 columns, closing lines padded past 60 characters,
        # a tab after every line of a file without a declaration; gdalinfo finds the sample's every value.
        with open(SAMPLE, "rb") as f:
            lines = f.read().split(b"\r\n")[:-1]
        undeclared = lines[:1] + [b" ", b" "] + lines[3:]
        variants = {
            "cards.epr": b"".join(line.ljust(80) + b"\r\n" for line in lines),
            "cards_lf.epr": b"".join(line.ljust(80) + b"\n" for line in lines),
            "closing_60.epr": b"".join((line.ljust(60) if b"lat =" in line else line) + b"\r\n" for line in lines),
            "undeclared_tab.epr": b"".join(line + b"\t\r\n" for line in undeclared),
            "undeclared_cards.ept": b"".join(line.ljust(80) + b"\r\n" for line in undeclared),
        }
        expected = json.loads(run("gdalinfo", "-json", "-checksum", SAMPLE).stdout)["bands"][0]["checksum"]
        for name, data in variants.items():
            with self.subTest(name=name):
                with open(self.path(name), "wb") as f:
                    f.write(data)
                info = json.loads(run("gdalinfo", "-json", "-checksum", self.path(name)).stdout)
                self.assertEqual(info["driverShortName"], "TOMSGrid")
                self.assertEqual(info["size"], [288, 180])
                self.assertEqual(info["bands"][0]["checksum"], expected)

    def test_gdal_translate_to_geotiff_and_netcdf_keeps_every_value(self):
        source = gdal.Open(SAMPLE)
        expected = floats(source)
        for driver, name in (("GTiff", "sample.tif"), ("netCDF", "sample.nc")):
            with self.subTest(driver=driver):
                run("gdal_translate", "-q", "-of", driver, SAMPLE, self.path(name))
                copy = gdal.Open(self.path(name))
                self.assertEqual(copy.GetDriver().ShortName, driver)
                self.assertEqual((copy.RasterXSize, copy.RasterYSize), (288, 180))
                self.assertEqual(copy.GetGeoTransform(), (-180.0, 1.25, 0.0, 90.0, 0.0, -1.0))
                self.assertEqual(copy.GetRasterBand(1).GetNoDataValue(), 999.0)
                self.assertEqual(floats(copy), expected)

    def test_gdalinfo_names_the_open_options_it_was_given(self):
        info = run("gdalinfo", "-oo", "GRID=TOMS", "-oo", "PRODUCT=reflectivity", SAMPLE).stdout
        self.assertIn("as the open option GRID=TOMS asks", info)
        self.assertIn("PRODUCT_FROM=the open option PRODUCT", info)
        self.assertNotIn("--", info)

    def test_gdal_translate_to_our_format_is_refused(self):
        result = run("gdal_translate", "-of", "TOMSGrid", SAMPLE, self.path("copy.epr"), ok=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("TOMSGrid", result.stderr)
        self.assertFalse(os.path.exists(self.path("copy.epr")))

    def test_gdaldem_colours_the_sample(self):
        png = self.path("sample.png")
        run("gdaldem", "color-relief", "-q", "-alpha", SAMPLE, os.path.join(COLOURS, "reflectivity.txt"), png)
        image = gdal.Open(png)
        self.assertEqual(image.RasterCount, 4)
        alpha = image.GetRasterBand(4).ReadRaster(0, 0, 288, 180)
        values = floats(gdal.Open(SAMPLE))
        # Transparent exactly where the grid has no data.
        self.assertEqual([a == 0 for a in alpha], [v == 999.0 for v in values])

    def test_osgeo_gdal_opens_the_sample(self):
        dataset = gdal.Open(SAMPLE)
        self.assertEqual(dataset.GetDriver().ShortName, "TOMSGrid")
        band = dataset.GetRasterBand(1)
        self.assertEqual(band.GetNoDataValue(), 999.0)
        self.assertEqual(band.GetUnitType(), "percent")
        self.assertEqual(band.GetDescription(), "effective surface reflectivity")
        values = floats(dataset)
        # The first row is the northernmost band, the last data line of the file.
        with open(SAMPLE, "rb") as f:
            lines = f.read().split(b"\r\n")
        north = [float(lines[2162 - 11 + k // 25][1 + 3 * (k % 25): 4 + 3 * (k % 25)]) for k in range(288)]
        self.assertEqual(list(values[:288]), north)
        raw = gdal.OpenEx(SAMPLE, open_options=["RAW=YES"])
        self.assertEqual(raw.GetRasterBand(1).DataType, gdal.GDT_Int16)

    def test_osgeo_gdal_reports_a_departing_line(self):
        with open(SAMPLE, "rb") as f:
            lines = f.read().split(b"\r\n")
        # Declares the OMI grid: its 15 lines a band need more lines than the file has.
        lines[1] = b" Longitudes:  360 bins centered on 179.5  W  to 179.5  E   (1.00 degree steps)"
        path = self.path("departing.epr")
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))
        with self.assertRaises(RuntimeError) as raised:
            gdal.Open(path)
        self.assertIn("line 2164 is missing", str(raised.exception))

    def test_damaged_gzip_fails_instead_of_serving_values(self):
        import gzip
        with open(SAMPLE, "rb") as grid:
            packed = bytearray(gzip.compress(grid.read()))
        middle = len(packed) // 2
        for i in range(middle, middle + 8):
            packed[i] ^= 0x5A
        damaged = self.path("damaged.epr.gz")
        with open(damaged, "wb") as out:
            out.write(packed)
        result = run("gdal_translate", "-of", "GTiff", "/vsigzip/" + damaged, self.path("damaged.tif"),
                     ok=False)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn("the file cannot be read", result.stderr)
        self.assertFalse(os.path.exists(self.path("damaged.tif")))

    def test_grid_declared_west_of_minus_180_starts_a_turn_east(self):
        with open(SAMPLE, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[1] = b" Longitudes:  288 bins centered on 359.375 W to   0.625 W  (1.25 degree steps)"
        path = self.path("west.epr")
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))
        info = json.loads(run("gdalinfo", "-json", path).stdout)
        self.assertEqual(info["geoTransform"], [0.0, 1.25, 0.0, 90.0, 0.0, -1.0])
        # The same cells in the same order as the sample: only the places moved a turn east.
        self.assertEqual(floats(gdal.Open(path)), floats(gdal.Open(SAMPLE)))

    def test_grid_on_standard_input_opens_and_an_endless_stream_is_refused(self):
        with open(SAMPLE, "rb") as f:
            grid = f.read()
        opened = subprocess.run(["gdalinfo", "-json", "/vsistdin/"], input=grid, capture_output=True,
                                check=False, timeout=60)
        self.assertEqual(opened.returncode, 0, opened.stderr)
        self.assertEqual(json.loads(opened.stdout)["size"], [288, 180])

        # A grid followed by 300 MiB of junk, fed as long as gdalinfo reads: refused once past the limit,
        # before the stream's end (which an endless stream never reaches).
        stopped_reading = False
        with subprocess.Popen(["gdalinfo", "/vsistdin/"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as endless:
            junk = b"junk\n" * (1 << 18)
            try:
                endless.stdin.write(grid)
                for _ in range(300 * (1 << 20) // len(junk)):
                    endless.stdin.write(junk)
                endless.stdin.close()
            except BrokenPipeError:
                stopped_reading = True
            stderr = endless.stderr.read().decode()
            self.assertNotEqual(endless.wait(timeout=60), 0)
        self.assertIn("larger than 256 MiB", stderr)
        self.assertTrue(stopped_reading, "gdalinfo read the stream to its end")

    def test_ogr2ogr_reads_the_point_table(self):
        table = self.path("sample.txt")
        run(CONVERT, "-q", "-o", table, SAMPLE)
        gpkg = self.path("points.gpkg")
        run("ogr2ogr", "-f", "GPKG", gpkg, "CSV:" + table, "-oo", "X_POSSIBLE_NAMES=Lon", "-oo",
            "Y_POSSIBLE_NAMES=Lat", "-oo", "AUTODETECT_TYPE=YES", "-a_srs", "EPSG:4326", "-nln", "points")
        points = ogr.Open(gpkg)  # kept while its layer is in use
        layer = points.GetLayer("points")
        self.assertEqual(layer.GetFeatureCount(), 288 * 180)
        first = layer.GetNextFeature()
        self.assertEqual((first.GetGeometryRef().GetX(), first.GetGeometryRef().GetY()), (-179.375, -89.5))


if __name__ == "__main__":
    unittest.main(verbosity=2)
