-- Demo database helpers: a signal model per tag, set-based generators for history, the roll-ups
-- that keep the aggregate tables in step with the raw samples, and the live feeder.
-- Everything lives in schema "demo"; the viewer only reads the public tables.
-- Safe to run again: functions are replaced, tables kept.

CREATE SCHEMA IF NOT EXISTS demo;

-- One row per live tag. Value = base + daily cycle + yearly cycle + triangle ramp + setpoint steps
-- + uniform noise, clamped to [lo, hi] and rounded to `digits` decimals.
-- Recurring stretches (bad quality, no rows, NULL values) start at `*_at` seconds after each
-- UTC multiple of `*_every` seconds and last `*_len` seconds; all are multiples of 60 so that
-- they cover whole minute buckets.
CREATE TABLE IF NOT EXISTS demo.signal (
    tag_id       integer PRIMARY KEY,
    base         double precision NOT NULL,
    day_amp      double precision NOT NULL DEFAULT 0,
    year_amp     double precision NOT NULL DEFAULT 0,
    ramp_amp     double precision NOT NULL DEFAULT 0,
    ramp_period  integer          NOT NULL DEFAULT 3600,
    step_amp     double precision NOT NULL DEFAULT 0,
    step_period  integer          NOT NULL DEFAULT 3600,
    noise        double precision NOT NULL DEFAULT 0,
    lo           double precision,
    hi           double precision,
    digits       integer          NOT NULL DEFAULT 2,
    scale        double precision GENERATED ALWAYS AS (10.0::double precision ^ digits) STORED,
    stamp_ms     integer          NOT NULL DEFAULT 0,      -- sub-second offset of every stamp
    quality_null boolean          NOT NULL DEFAULT false,  -- source without quality codes
    bad_every    integer, bad_at  integer, bad_len  integer, bad_code integer,
    gap_every    integer, gap_at  integer, gap_len  integer,
    null_every   integer, null_at integer, null_len integer
);

-- Newest second whose samples (and the aggregates over them) are in the tables.
CREATE TABLE IF NOT EXISTS demo.feed_state (
    one       boolean PRIMARY KEY DEFAULT true CHECK (one),
    fed_until bigint  NOT NULL
);

CREATE OR REPLACE FUNCTION demo.in_stretch(t bigint, every integer, at integer, len integer)
RETURNS boolean LANGUAGE sql IMMUTABLE AS
$$ SELECT every IS NOT NULL AND (t - at) % every < len $$;

-- Whole-plant shutdown days in the older history (about every five months): no aggregate rows.
CREATE OR REPLACE FUNCTION demo.shutdown_day(t bigint)
RETURNS boolean LANGUAGE sql IMMUTABLE AS
$$ SELECT (t / 86400) % 157 = 11 $$;

-- Noise-free signal at epoch second t. Step levels are a fixed pseudo-random level per step
-- interval, so history and live data agree on when setpoints changed.
CREATE OR REPLACE FUNCTION demo.smooth(
    t double precision, tag_id integer, base double precision,
    day_amp double precision, year_amp double precision,
    ramp_amp double precision, ramp_period integer,
    step_amp double precision, step_period integer)
RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT base
        + day_amp  * sin(2 * pi() * (t - 46800) / 86400 + pi() / 2)
        + year_amp * sin(2 * pi() * (t / 86400 - 110) / 365.25)
        + ramp_amp * (4 * abs(t / ramp_period - floor(t / ramp_period) - 0.5) - 1)
        + step_amp * ((((floor((t + tag_id * 3607) / step_period)::bigint * 7919
                         + tag_id * 104729) % 1009) / 504.0::double precision) - 1) $$;

CREATE OR REPLACE FUNCTION demo.shape(v double precision, lo double precision,
                                      hi double precision, scale double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT round(greatest(lo, least(hi, v)) * scale) / scale $$;

-- Noise in [-1, 1): a fixed pseudo-random function of tag, second and salt, so that the
-- generators stay plain SQL that the planner can inline.
CREATE OR REPLACE FUNCTION demo.noise(tag_id integer, t bigint, salt integer)
RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT hashint8extended(t, tag_id * 16 + salt) / 9223372036854775808.0::double precision $$;

-- Raw samples of one tag for every second from t_from to t_to (inclusive).
CREATE OR REPLACE FUNCTION demo.raw_rows(tag integer, t_from bigint, t_to bigint)
RETURNS TABLE (time_stamp timestamptz, tag_id integer, value double precision, value_quality integer)
LANGUAGE sql STABLE AS $$
    SELECT to_timestamp(t + s.stamp_ms * 0.001::double precision), s.tag_id,
           CASE WHEN demo.in_stretch(t, s.null_every, s.null_at, s.null_len) THEN NULL
                ELSE demo.shape(demo.smooth(t, s.tag_id, s.base, s.day_amp, s.year_amp,
                                            s.ramp_amp, s.ramp_period, s.step_amp, s.step_period)
                                + s.noise * demo.noise(s.tag_id, t, 0), s.lo, s.hi, s.scale)
           END,
           CASE WHEN s.quality_null THEN NULL
                WHEN demo.in_stretch(t, s.bad_every, s.bad_at, s.bad_len) THEN s.bad_code
                WHEN demo.noise(s.tag_id, t, 1) > 0.9996 THEN 64   -- an occasional uncertain sample
                ELSE 192
           END
    FROM demo.signal s
    CROSS JOIN generate_series(t_from, t_to) AS t
    WHERE s.tag_id = tag AND NOT demo.in_stretch(t, s.gap_every, s.gap_at, s.gap_len)
$$;

-- Minute aggregates of one tag older than the raw samples, straight from the model
-- (three points per bucket).
CREATE OR REPLACE FUNCTION demo.minute_rows(tag integer, b_from bigint, b_to bigint)
RETURNS SETOF public.tsdata_minutely LANGUAGE sql STABLE AS $$
    SELECT to_timestamp(b), s.tag_id,
           demo.shape(greatest(e.lo, least(e.hi, p.v0 + s.noise * demo.noise(s.tag_id, b, 2))),
                      s.lo, s.hi, s.scale),
           demo.shape(p.v1, s.lo, s.hi, s.scale * 100),
           demo.shape(e.hi, s.lo, s.hi, s.scale),
           demo.shape(e.lo, s.lo, s.hi, s.scale)
    FROM demo.signal s
    CROSS JOIN generate_series(b_from, b_to, 60) AS b
    CROSS JOIN LATERAL (SELECT
        demo.smooth(b,      s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v0,
        demo.smooth(b + 30, s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v1,
        demo.smooth(b + 59, s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v2) AS p
    CROSS JOIN LATERAL (SELECT
        greatest(p.v0, p.v1, p.v2) + s.noise * (0.8 + 0.2 * demo.noise(s.tag_id, b, 3)) AS hi,
        least(p.v0, p.v1, p.v2) - s.noise * (0.8 + 0.2 * demo.noise(s.tag_id, b, 4)) AS lo) AS e
    WHERE s.tag_id = tag
      AND NOT demo.shutdown_day(b)
      AND NOT demo.in_stretch(b, s.gap_every, s.gap_at, s.gap_len)
      AND NOT demo.in_stretch(b, s.bad_every, s.bad_at, s.bad_len)
      AND NOT demo.in_stretch(b, s.null_every, s.null_at, s.null_len)
$$;

-- Hour aggregates of one tag older than the minute aggregates, from the model (five points per
-- bucket). An hour is left out only when a stretch covers all of it.
CREATE OR REPLACE FUNCTION demo.hour_rows(tag integer, b_from bigint, b_to bigint)
RETURNS SETOF public.tsdata_hourly LANGUAGE sql STABLE AS $$
    SELECT to_timestamp(b), s.tag_id,
           demo.shape(greatest(e.lo, least(e.hi, p.v0 + s.noise * demo.noise(s.tag_id, b, 2))),
                      s.lo, s.hi, s.scale),
           demo.shape((p.v0 + p.v1 + p.v2 + p.v3 + p.v4) / 5, s.lo, s.hi, s.scale * 100),
           demo.shape(e.hi, s.lo, s.hi, s.scale),
           demo.shape(e.lo, s.lo, s.hi, s.scale)
    FROM demo.signal s
    CROSS JOIN generate_series(b_from, b_to, 3600) AS b
    CROSS JOIN LATERAL (SELECT
        demo.smooth(b,        s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v0,
        demo.smooth(b + 900,  s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v1,
        demo.smooth(b + 1800, s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v2,
        demo.smooth(b + 2700, s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v3,
        demo.smooth(b + 3599, s.tag_id, s.base, s.day_amp, s.year_amp, s.ramp_amp, s.ramp_period, s.step_amp, s.step_period) AS v4) AS p
    CROSS JOIN LATERAL (SELECT
        greatest(p.v0, p.v1, p.v2, p.v3, p.v4) + s.noise * (0.9 + 0.1 * demo.noise(s.tag_id, b, 3)) AS hi,
        least(p.v0, p.v1, p.v2, p.v3, p.v4) - s.noise * (0.9 + 0.1 * demo.noise(s.tag_id, b, 4)) AS lo) AS e
    WHERE s.tag_id = tag
      AND NOT demo.shutdown_day(b)
      AND NOT (demo.in_stretch(b, s.gap_every, s.gap_at, s.gap_len)
               AND demo.in_stretch(b + 3599, s.gap_every, s.gap_at, s.gap_len))
      AND NOT (demo.in_stretch(b, s.bad_every, s.bad_at, s.bad_len)
               AND demo.in_stretch(b + 3599, s.bad_every, s.bad_at, s.bad_len))
$$;

-- Recompute the minute buckets b_from..b_to (bucket starts) of the given tags from their good raw
-- samples (quality class good or no quality, value present). The aggregate tables have no
-- unique key, so an existing bucket row is updated and a missing one inserted.
CREATE OR REPLACE FUNCTION demo.merge_minutes(tags integer[], b_from bigint, b_to bigint)
RETURNS void LANGUAGE sql AS $$
    WITH agg AS (
        SELECT tag_id, date_bin('60 s', time_stamp, 'epoch') AS bucket,
               avg(value) AS avg_value, max(value) AS max_value, min(value) AS min_value,
               min(time_stamp) AS first_stamp
        FROM public.tsdata
        WHERE tag_id = ANY(tags)
          AND time_stamp >= to_timestamp(b_from) AND time_stamp < to_timestamp(b_to + 60)
          AND value IS NOT NULL AND (value_quality IS NULL OR value_quality & 192 = 192)
        GROUP BY 1, 2
    ), rows AS (
        SELECT a.*, f.value AS first_value
        FROM agg a
        CROSS JOIN LATERAL (
            SELECT r.value FROM public.tsdata r
            WHERE r.tag_id = a.tag_id AND r.time_stamp = a.first_stamp
              AND r.value IS NOT NULL AND (r.value_quality IS NULL OR r.value_quality & 192 = 192)
            LIMIT 1) f
    ), updated AS (
        UPDATE public.tsdata_minutely m
        SET first_value = r.first_value, avg_value = r.avg_value,
            max_value = r.max_value, min_value = r.min_value
        FROM rows r
        WHERE m.tag_id = r.tag_id AND m.time_stamp = r.bucket
        RETURNING m.tag_id, m.time_stamp
    )
    INSERT INTO public.tsdata_minutely (time_stamp, tag_id, first_value, avg_value, max_value, min_value)
    SELECT r.bucket, r.tag_id, r.first_value, r.avg_value, r.max_value, r.min_value
    FROM rows r
    WHERE NOT EXISTS (SELECT 1 FROM updated u WHERE u.tag_id = r.tag_id AND u.time_stamp = r.bucket)
    ORDER BY r.tag_id, r.bucket;
$$;

-- Recompute buckets of `dst` (step seconds, bucket starts b_from..b_to) from the finer aggregate
-- table `src`: first of the first bucket, mean of the means, max of the maxima, min of the minima.
CREATE OR REPLACE FUNCTION demo.merge_rollup(src text, dst text, step integer,
                                             tags integer[], b_from bigint, b_to bigint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format($q$
        WITH agg AS (
            SELECT tag_id, date_bin(make_interval(secs => $1), time_stamp, 'epoch') AS bucket,
                   avg(avg_value) AS avg_value, max(max_value) AS max_value,
                   min(min_value) AS min_value, min(time_stamp) AS first_stamp
            FROM public.%1$I
            WHERE tag_id = ANY($2) AND time_stamp >= to_timestamp($3) AND time_stamp < to_timestamp($4 + $1)
            GROUP BY 1, 2
        ), rows AS (
            SELECT a.*, f.first_value
            FROM agg a
            CROSS JOIN LATERAL (
                SELECT s.first_value FROM public.%1$I s
                WHERE s.tag_id = a.tag_id AND s.time_stamp = a.first_stamp LIMIT 1) f
        ), updated AS (
            UPDATE public.%2$I d
            SET first_value = r.first_value, avg_value = r.avg_value,
                max_value = r.max_value, min_value = r.min_value
            FROM rows r
            WHERE d.tag_id = r.tag_id AND d.time_stamp = r.bucket
            RETURNING d.tag_id, d.time_stamp
        )
        INSERT INTO public.%2$I (time_stamp, tag_id, first_value, avg_value, max_value, min_value)
        SELECT r.bucket, r.tag_id, r.first_value, r.avg_value, r.max_value, r.min_value
        FROM rows r
        WHERE NOT EXISTS (SELECT 1 FROM updated u WHERE u.tag_id = r.tag_id AND u.time_stamp = r.bucket)
        ORDER BY r.tag_id, r.bucket
    $q$, src, dst) USING step, tags, b_from, b_to;
END $$;

CREATE OR REPLACE FUNCTION demo.floor_to(t bigint, step integer)
RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT t - ((t % step) + step) % step $$;

-- Append raw samples for t_from..t_to and bring the minute, hour and day buckets they touch up to date.
CREATE OR REPLACE FUNCTION demo.append_samples(tags integer[], t_from bigint, t_to bigint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO public.tsdata (time_stamp, tag_id, value, value_quality)
    SELECT r.* FROM unnest(tags) AS tag, demo.raw_rows(tag, t_from, t_to) AS r;
    PERFORM demo.merge_minutes(tags, demo.floor_to(t_from, 60), demo.floor_to(t_to, 60));
    PERFORM demo.merge_rollup('tsdata_minutely', 'tsdata_hourly', 3600, tags,
                              demo.floor_to(t_from, 3600), demo.floor_to(t_to, 3600));
    PERFORM demo.merge_rollup('tsdata_hourly', 'tsdata_daily', 86400, tags,
                              demo.floor_to(t_from, 86400), demo.floor_to(t_to, 86400));
END $$;

-- Time ranges of the history ending at t_end: raw samples for the last two days, minute buckets
-- for 90 days, hour and day buckets for 400 days. Each finer table covers the newest part of the
-- coarser one's range; there the coarser buckets are rolled up from it, so all four agree.
CREATE OR REPLACE FUNCTION demo.history_ranges(t_end bigint,
    OUT raw_from bigint, OUT minute_from bigint, OUT day_from bigint)
LANGUAGE sql IMMUTABLE AS $$
    SELECT demo.floor_to(t_end - 172800, 60) + 60,
           demo.floor_to(t_end - 90 * 86400, 3600) + 3600,
           demo.floor_to(t_end, 86400) - 399 * 86400
$$;

-- The generated part of a history ending at t_end: raw rows, and the minute and hour rows
-- older than the finer table below them.
CREATE OR REPLACE FUNCTION demo.generate_history(tags integer[], t_end bigint)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    h   record := demo.history_ranges(t_end);
    tag integer;
BEGIN
    FOREACH tag IN ARRAY tags LOOP
        INSERT INTO public.tsdata SELECT * FROM demo.raw_rows(tag, h.raw_from, t_end);
        INSERT INTO public.tsdata_minutely SELECT * FROM demo.minute_rows(tag, h.minute_from, h.raw_from - 60);
        INSERT INTO public.tsdata_hourly SELECT * FROM demo.hour_rows(tag, h.day_from, h.minute_from - 3600);
    END LOOP;
END $$;

-- The roll-ups of a history whose raw rows and older minute and hour rows are in place.
CREATE OR REPLACE FUNCTION demo.roll_up_history(tags integer[], t_end bigint)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    h record := demo.history_ranges(t_end);
BEGIN
    PERFORM demo.merge_minutes(tags, h.raw_from, demo.floor_to(t_end, 60));
    PERFORM demo.merge_rollup('tsdata_minutely', 'tsdata_hourly', 3600, tags,
                              h.minute_from, demo.floor_to(t_end, 3600));
    PERFORM demo.merge_rollup('tsdata_hourly', 'tsdata_daily', 86400, tags,
                              h.day_from, demo.floor_to(t_end, 86400));
END $$;

-- A bulk load is faster without the sample tables' indexes. Their definitions are kept here
-- until they are built again, also across a load that failed half-way.
CREATE TABLE IF NOT EXISTS demo.set_aside_index (table_name text NOT NULL, definition text PRIMARY KEY);

CREATE OR REPLACE FUNCTION demo.set_aside_sample_indexes()
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    i record;
BEGIN
    FOR i IN SELECT schemaname, tablename, indexname, indexdef FROM pg_indexes
             WHERE schemaname = 'public'
               AND tablename IN ('tsdata', 'tsdata_minutely', 'tsdata_hourly', 'tsdata_daily') LOOP
        INSERT INTO demo.set_aside_index VALUES (i.tablename, i.indexdef) ON CONFLICT DO NOTHING;
        EXECUTE format('DROP INDEX %I.%I', i.schemaname, i.indexname);
    END LOOP;
END $$;

CREATE OR REPLACE FUNCTION demo.restore_sample_indexes(table_name text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    d text;
BEGIN
    FOR d IN DELETE FROM demo.set_aside_index a WHERE a.table_name = restore_sample_indexes.table_name
             RETURNING definition LOOP
        EXECUTE d;
    END LOOP;
END $$;

-- Append every second after the last fed one up to now, for all live tags. Returns the number
-- of seconds appended.
CREATE OR REPLACE FUNCTION demo.feed_once()
RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    fed     bigint;
    now_sec bigint := floor(extract(epoch FROM clock_timestamp()));
BEGIN
    SELECT fed_until INTO fed FROM demo.feed_state FOR UPDATE;
    IF now_sec <= fed THEN
        RETURN 0;
    END IF;
    PERFORM demo.append_samples(ARRAY(SELECT tag_id FROM demo.signal ORDER BY tag_id), fed + 1, now_sec);
    UPDATE demo.feed_state SET fed_until = now_sec;
    RETURN now_sec - fed;
END $$;

-- Live feeder: one feed_once per second, each in its own transaction, until its session is
-- terminated. The advisory lock keeps a second feeder from running beside it.
CREATE OR REPLACE PROCEDURE demo.feed()
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT pg_try_advisory_lock(hashtext('tsdb_demo feeder')) THEN
        RAISE EXCEPTION 'another feeder is already running';
    END IF;
    LOOP
        PERFORM demo.feed_once();
        COMMIT;
        -- Wake just after the next whole second.
        PERFORM pg_sleep(1.02 - (extract(epoch FROM clock_timestamp()) % 1));
    END LOOP;
END $$;
