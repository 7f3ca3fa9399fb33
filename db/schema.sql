-- Time-series database layout the viewer reads (it never writes).

-- Raw samples, one row per sample; several rows may share a stamp.
CREATE TABLE public.tsdata (
    time_stamp    timestamptz NOT NULL,
    tag_id        integer     NOT NULL,
    value         double precision,
    value_quality integer
);
CREATE INDEX tsdata_tag_time_idx ON public.tsdata (tag_id, time_stamp);

-- Aggregates: one row per tag and bucket, stamped with the bucket's start.
CREATE TABLE public.tsdata_minutely (
    time_stamp  timestamptz NOT NULL,
    tag_id      integer     NOT NULL,
    first_value double precision,
    avg_value   double precision,
    max_value   double precision,
    min_value   double precision
);
CREATE INDEX tsdata_minutely_tag_time_idx ON public.tsdata_minutely (tag_id, time_stamp);

CREATE TABLE public.tsdata_hourly (LIKE public.tsdata_minutely INCLUDING ALL);
CREATE TABLE public.tsdata_daily  (LIKE public.tsdata_minutely INCLUDING ALL);

-- Tag catalogue. Names are not unique; description holds an optional "desc".
CREATE TABLE public.tag_info (
    tag_id      integer PRIMARY KEY,
    tag_name    text    NOT NULL,
    description jsonb   NOT NULL DEFAULT '{}'::jsonb,
    deleted     boolean NOT NULL DEFAULT false
);
