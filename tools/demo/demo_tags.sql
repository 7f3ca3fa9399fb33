-- Tag catalogue of the demo plant (a reactor, a distillation column, a tank farm, utilities)
-- and the signal model of each live tag. Replaces both tables' contents.

BEGIN;

TRUNCATE public.tag_info, demo.signal;

INSERT INTO public.tag_info (tag_id, tag_name, description, deleted) VALUES
    (201, 'TI-101',  '{"desc": "Reaktortemperatur °C", "unit": "°C"}', false),
    (202, 'TI-102',  '{"desc": "Reactor jacket inlet temperature", "unit": "°C"}', false),
    (203, 'TI-103',  '{"desc": "Reactor jacket outlet temperature", "unit": "°C"}', false),
    (204, 'PI-101',  '{"desc": "Reactor pressure", "unit": "bar"}', false),
    (205, 'PI-102',  '{"desc": "出口压力", "unit": "bar"}', false),
    (206, 'FI-101',  '{"desc": "Feed flow A m³/h", "unit": "m³/h"}', false),
    (207, 'FI-102',  '{"desc": "Feed flow B m³/h", "unit": "m³/h"}', false),
    (208, 'FV-101',  '{"desc": "Feed valve A position", "unit": "%"}', false),
    (209, 'LI-101',  '{"desc": "Reactor level", "unit": "%"}', false),
    (210, 'FI-102',  '{"desc": "Feed flow B (replaced meter)", "unit": "m³/h"}', true),
    (211, 'TI-201',  '{"desc": "Column top temperature", "unit": "°C"}', false),
    (212, 'TI-202',  '{"desc": "Column bottom temperature", "unit": "°C"}', false),
    (213, 'PI-201',  '{"desc": "Column top pressure", "unit": "mbar"}', false),
    (214, 'PDI-201', '{"desc": "Column differential pressure", "unit": "mbar"}', false),
    (215, 'FI-201',  '{"desc": "Reflux flow", "unit": "kg/h"}', false),
    (216, 'FI-202',  '{"desc": "Reboiler steam flow", "unit": "t/h"}', false),
    (217, 'LI-201',  '{"desc": "Column sump level", "unit": "%"}', false),
    (218, 'FV-201',  '{"desc": "Reflux valve position", "unit": "%"}', false),
    (219, 'TV-201',  '{"desc": "Steam valve position", "unit": "%"}', false),
    (220, 'LI-301',  '{"desc": "Tank T-301 level", "unit": "%"}', false),
    (221, 'LI-302',  '{"desc": "T-302 储罐液位", "unit": "%"}', false),
    (222, 'TI-301',  '{"desc": "Tank T-301 temperature", "unit": "°C"}', false),
    (223, 'PI-301',  '{"desc": "Nitrogen blanket pressure", "unit": "mbar"}', false),
    (224, 'FI-301',  '{"desc": "Product transfer flow", "unit": "m³/h"}', false),
    (225, 'TI-399',  '{"desc": "Temporary test thermocouple"}', true),
    (226, 'TI-401',  '{"desc": "Cooling water supply temperature", "unit": "°C"}', false),
    (227, 'TI-402',  '{"desc": "Cooling water return temperature", "unit": "°C"}', false),
    (228, 'PI-401',  '{"desc": "Instrument air pressure", "unit": "bar"}', false),
    (229, 'FI-401',  '{"desc": "Cooling water flow", "unit": "m³/h"}', false),
    (230, 'AI-501',  '{"desc": "Stack O₂ analyser", "unit": "%"}', false),
    (231, 'TI-501',  '{"desc": "Außentemperatur", "unit": "°C"}', false),
    (232, 'XI-601',  '{}', false),
    (233, 'HV-101',  '{"desc": "Bypass valve position", "unit": "%"}', false),
    (234, 'SI-101',  '{"desc": "Agitator speed", "unit": "rpm"}', false);

INSERT INTO demo.signal (tag_id, base, day_amp, year_amp, ramp_amp, ramp_period,
                         step_amp, step_period, noise, lo, hi, digits) VALUES
    (201,  182,   0.8,  0,   4,   21600,  3,    14400, 0.25, NULL, NULL, 2),
    (202,  145,   1.2,  0,   3,   21600,  2,    14400, 0.3,  NULL, NULL, 2),
    (203,  158,   1.0,  0,   3,   21600,  2,    14400, 0.3,  NULL, NULL, 2),
    (204,  12.5,  0,    0,   0,   3600,   0.8,  7200,  0.03, 0,    NULL, 3),
    (205,  6.2,   0,    0,   0,   3600,   0.3,  7200,  0.04, 0,    NULL, 3),
    (206,  42,    0,    0,   0,   3600,   6,    5400,  0.6,  0,    NULL, 2),
    (207,  18,    0,    0,   0,   3600,   3,    5400,  0.4,  0,    NULL, 2),
    (208,  55,    0,    0,   0,   3600,   18,   5400,  0.15, 0,    100,  1),
    (209,  62,    0,    0,   8,   10800,  0,    3600,  0.3,  0,    100,  1),
    (211,  78.4,  0.6,  0,   0,   3600,   0.8,  10800, 0.1,  NULL, NULL, 2),
    (212,  112,   0.5,  0,   0,   3600,   1.5,  10800, 0.15, NULL, NULL, 2),
    (213,  1013,  3,    0,   0,   3600,   0,    3600,  0.8,  NULL, NULL, 1),
    (214,  85,    0,    0,   0,   3600,   6,    10800, 1.2,  0,    NULL, 1),
    (215,  2400,  0,    0,   0,   3600,   150,  10800, 25,   0,    NULL, 1),
    (216,  3.8,   0,    0,   0,   3600,   0.4,  10800, 0.05, 0,    NULL, 3),
    (217,  48,    0,    0,   10,  7200,   0,    3600,  0.8,  0,    100,  1),
    (218,  46,    0,    0,   0,   3600,   12,   10800, 0.2,  0,    100,  1),
    (219,  38,    0,    0,   4,   21600,  10,   10800, 0.3,  0,    100,  1),
    (220,  50,    0,    0,   40,  14400,  0,    3600,  0.1,  0,    100,  2),
    (221,  35,    0,    0,   25,  43200,  0,    3600,  0.1,  0,    100,  2),
    (222,  24,    2.5,  8,   0,   3600,   0,    3600,  0.05, NULL, NULL, 2),
    (223,  25,    0,    0,   0,   3600,   5,    3600,  0.5,  0,    NULL, 1),
    (224,  10,    0,    0,   0,   3600,   30,   2700,  0.3,  0,    NULL, 2),
    (226,  22,    3,    7,   0,   3600,   0,    3600,  0.1,  NULL, NULL, 2),
    (227,  31,    3.2,  7,   0,   3600,   1,    10800, 0.15, NULL, NULL, 2),
    (228,  6.8,   0,    0,   0.4, 900,    0,    3600,  0.02, 0,    NULL, 3),
    (229,  310,   10,   0,   0,   3600,   20,   21600, 4,    0,    NULL, 1),
    (230,  3.2,   0,    0,   0,   3600,   0.5,  3600,  0.08, 0,    NULL, 2),
    (231,  12,    6,    11,  0,   3600,   0,    3600,  0.05, NULL, NULL, 2),
    (232,  1.8,   0,    0,   0,   3600,   0.5,  1800,  0.4,  0,    NULL, 2),
    (233,  5,     0,    0,   0,   3600,   8,    28800, 0.05, 0,    100,  1),
    (234,  120,   0,    0,   0,   3600,   15,   28800, 0.5,  0,    NULL, 0);

-- Stamps 250 ms after the second.
UPDATE demo.signal SET stamp_ms = 250 WHERE tag_id = 203;
-- Uncertain quality 5 min every 4 h, at 01:00, 05:00, ... UTC.
UPDATE demo.signal SET bad_every = 14400, bad_at = 3600, bad_len = 300, bad_code = 64 WHERE tag_id = 205;
-- Bad quality 10 min every 6 h, at 02:00, 08:00, ... UTC.
UPDATE demo.signal SET bad_every = 21600, bad_at = 7200, bad_len = 600, bad_code = 0 WHERE tag_id = 207;
-- No rows for 15 min every 8 h, at 05:00, 13:00, 21:00 UTC.
UPDATE demo.signal SET gap_every = 28800, gap_at = 18000, gap_len = 900 WHERE tag_id = 212;
-- No rows for one hour every day at 03:00 UTC.
UPDATE demo.signal SET gap_every = 86400, gap_at = 10800, gap_len = 3600 WHERE tag_id = 217;
-- Analyser calibration: NULL values for 2 min every hour at hh:30 UTC.
UPDATE demo.signal SET null_every = 3600, null_at = 1800, null_len = 120 WHERE tag_id = 230;
-- Weather station without quality codes.
UPDATE demo.signal SET quality_null = true WHERE tag_id = 231;

COMMIT;
