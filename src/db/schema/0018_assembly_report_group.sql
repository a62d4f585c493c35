-- The assembly document prints from a report group of its own,
-- "商品拆组单据": the group "商品拆组单" belongs to the bill of materials,
-- whose fixed layout prints RItemInOut only, and the report manager offers
-- every template of a group. The automatic document form shipped for the
-- assembly document moves into its group under the usual name.

UPDATE ReportTable SET ReportType = '商品拆组单据', ReportName = '标准报表'
WHERE ReportType = '商品拆组单' AND ReportName = '商品拆组单据'
  AND NOT EXISTS (SELECT 1 FROM ReportTable WHERE ReportType = '商品拆组单据');
